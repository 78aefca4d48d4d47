// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-timeit: runs a command several times and prints the median wall
// time, the median CPU time (user + system) and the peak resident memory.
//
//   quarrimo-timeit [--runs N] [--warmup N] [--prepare SHELL-CMD] [--stdout FILE] -- PROGRAM ARGS...
//
// Output, one tab-separated line:
//   wall_median  wall_min  wall_max  cpu_median  peak_rss_kb  runs  exit_status
// Times in seconds. The peak is the largest over the runs, as the kernel
// counts it for the child (getrusage via wait4). --prepare runs before each
// run (warm-ups included) and is not timed; the script uses it to remove the
// previous run's output folder. The command's output goes to /dev/null
// unless --stdout names a file.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double wall = 0;
  double cpu = 0;
  long peak_kb = 0;
  int status = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Sample RunOnce(char** command, const std::string& stdout_path) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("quarrimo-timeit: fork");
    std::exit(2);
  }
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    const int out_fd = stdout_path.empty() ? null_fd : ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || null_fd < 0) _exit(127);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  Sample s;
  s.wall = std::chrono::duration<double>(end - start).count();
  s.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  s.peak_kb = usage.ru_maxrss;
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage() {
  std::fprintf(stderr,
               "usage: quarrimo-timeit [--runs N] [--warmup N] [--prepare SHELL-CMD] [--stdout FILE] -- PROGRAM "
               "ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, warmup = 1;
  std::string prepare, stdout_path;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage();
    if (a == "--runs") {
      runs = std::atoi(argv[++i]);
    } else if (a == "--warmup") {
      warmup = std::atoi(argv[++i]);
    } else if (a == "--prepare") {
      prepare = argv[++i];
    } else if (a == "--stdout") {
      stdout_path = argv[++i];
    } else {
      return Usage();
    }
  }
  if (i >= argc || runs < 1 || warmup < 0) return Usage();
  char** command = argv + i;

  std::vector<double> walls, cpus;
  long peak = 0;
  int status = 0;
  for (int r = 0; r < warmup + runs; ++r) {
    if (!prepare.empty() && std::system(prepare.c_str()) != 0) {
      std::fprintf(stderr, "quarrimo-timeit: --prepare command failed\n");
      return 2;
    }
    const Sample s = RunOnce(command, stdout_path);
    if (s.status != 0) status = s.status;
    if (r < warmup) continue;
    walls.push_back(s.wall);
    cpus.push_back(s.cpu);
    peak = std::max(peak, s.peak_kb);
  }
  std::printf("%.4f\t%.4f\t%.4f\t%.4f\t%ld\t%d\t%d\n", Median(walls), *std::min_element(walls.begin(), walls.end()),
              *std::max_element(walls.begin(), walls.end()), Median(cpus), peak, runs, status);
  return 0;
}
