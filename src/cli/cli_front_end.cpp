#include "cli/cli_front_end.h"

#include "extract/messages.h"

namespace quarrimo {

void CliFrontEnd::SetProgress(int position) {
  if (!progress_) return;
  if (position <= 0) {
    EndProgress();
    return;
  }
  constexpr int kWidth = 30;
  const int filled = position * kWidth / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), position);
  std::fflush(stderr);
  bar_drawn_ = true;
}

void CliFrontEnd::EndProgress() {
  if (!bar_drawn_) return;
  std::fprintf(stderr, "\r%*s\r", 40, "");
  std::fflush(stderr);
  bar_drawn_ = false;
}

void CliFrontEnd::ReportProblems(std::span<const Problem> problems) {
  problems_.insert(problems_.end(), problems.begin(), problems.end());
  for (const UserMessage& m : MessagesFor(problems)) Report(m.text);
}

void CliFrontEnd::ReportSaveProblem(const Problem& problem) {
  problems_.push_back(problem);
  Report(ProblemText(problem));
}

void CliFrontEnd::Report(const std::string& text) {
  EndProgress();
  messages_.push_back(text);
  std::fprintf(stderr, "%s: %s\n", label_.c_str(), text.c_str());
}

}  // namespace quarrimo
