// SPDX-License-Identifier: GPL-3.0-or-later
// Memory: opening a movie holds what its data really yields, never what its
// header or tags merely claim, and opening movie after movie keeps memory flat.
// Peak figures are measured in a child process (its high-water mark of
// resident memory, reset at the start) and printed for the record.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "extract/catalogue.h"
#include "extract/memory_budget.h"
#include "platform/memory.h"
#include "hostile_support.h"
#include "media_fixtures.h"
#include "needed_tools.h"
#include "extract/front_end.h"
#include "extract/extractor.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::Noise;
using test::Repeat;
using test::SwfBuilder;
using test::Text;
using test::U16;
using test::U32;
using test::U8;
using test::ZlibCompress;

constexpr std::size_t kMiB = 1024 * 1024;

#ifdef QUARRIMO_TEST_ASAN
constexpr bool kSanitized = true;  // shadow memory and the free quarantine blur resident figures
#else
constexpr bool kSanitized = false;
#endif

// Shows nothing and keeps nothing, so that only the core's memory is seen.
class QuietFrontEnd : public FrontEnd {
 public:
  void ClearList() override { lines = 0; }
  void ItemAdded(const Item&) override { ++lines; }
  int ProgressMax() override { return 100; }
  void SetProgress(int) override {}
  void ReportProblems(std::span<const Problem> problems) override {
    messages += problems.size();
    if (!problems.empty() && !first_problem) first_problem = problems.front().code;
  }
  std::size_t lines = 0;
  std::size_t messages = 0;
  std::optional<ProblemCode> first_problem;
};

struct Opening {
  bool ok = false;
  std::optional<ProblemCode> first_problem;
  std::size_t lines = 0;
  std::size_t item_bytes = 0;  // what saving every item would write
  std::size_t baseline = 0;    // resident bytes before opening
  std::size_t peak = 0;        // highest resident bytes while opening
  std::size_t Growth() const { return peak > baseline ? peak - baseline : 0; }
};

// Opens `path` in a child process and reports its peak resident memory.
Opening OpenInChild(const fs::path& path, const Limits& limits = {}) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the high-water mark here
    Opening o;
    o.baseline = test::ProcStatusBytes("VmRSS");
    QuietFrontEnd ui;
    Catalogue catalogue;
    SwfExtractor extractor(catalogue, ui, limits);
    o.ok = extractor.ExtractSwf(path);
    o.lines = ui.lines;
    o.first_problem = ui.first_problem;
    for (const Item& item : catalogue.ResourceItems())
      if (item.Saveable()) o.item_bytes += item.bytes.Size();
    o.peak = test::ProcStatusBytes("VmHWM");
    const bool sent = ::write(fds[1], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Opening o;
  const bool got = ::read(fds[0], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child failed");
  return o;
}

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarrimo-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  static void Report(const std::string& what, std::size_t file_size, const Opening& o) {
    std::printf("[ memory   ] %s: file %.1f MiB, items %.1f MiB, peak growth %.1f MiB\n", what.c_str(),
                double(file_size) / kMiB, double(o.item_bytes) / kMiB, double(o.Growth()) / kMiB);
  }

  fs::path dir_;
};

Bytes Sound(std::uint16_t id, const Bytes& data) { return Concat({U16(id), U8(0x2E), U32(1000), data}); }

Bytes LosslessRgb(std::uint16_t id, std::uint16_t w, std::uint16_t h, const Bytes& compressed) {
  return Concat({U16(id), U8(5), U16(w), U16(h), compressed});
}

TEST_F(MemoryTest, SmallFilesThatClaimGigabytesStaySmall) {
  // The sanitizers' shadow memory and allocator add their own megabytes;
  // either bound is far below the gigabytes these files claim.
  const std::size_t bound = (kSanitized ? 64 : 8) * kMiB;
  // About 1 KB each: a plain and a compressed movie claiming 4 GB, and a
  // bitmap that claims 16000 × 16000 pixels of 4 bytes.
  const SwfBuilder four_gb = SwfBuilder().Tag(14, Sound(1, Repeat(0x11, 900))).End().FileLength(0xFFFFFFFFu);
  const Bytes zeros_movie = Concat({Text("CWS"), U8(10), U32(0xFFFFFFFFu),
                                    ZlibCompress(Concat({SwfBuilder().Tag(14, Sound(1, Repeat(0, 4))).Body(),
                                                         test::TagHeader(2, 1'000'000, true), Bytes(1'000'000, 0),
                                                         U16(0)}),
                                                 9)});
  const Bytes bitmap_claim =
      SwfBuilder().LongTag(20, LosslessRgb(7, 16000, 16000, ZlibCompress(Noise(1000)))).End().Fws();
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"plain 1 KB movie claiming 4 GB", four_gb.Fws()},
      {"compressed 1 KB movie claiming 4 GB", zeros_movie},
      {"1 KB bitmap claiming 16000 x 16000 x 4", bitmap_claim},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.file.size(), 2048u) << c.name;
    const Opening o = OpenInChild(Write("claim.swf", c.file));
    Report(c.name, c.file.size(), o);
    EXPECT_TRUE(o.ok) << c.name;
    EXPECT_LT(o.Growth(), bound) << c.name;
  }
}

// A plain movie larger than the budget is refused from its size, before
// it is read: 3 GB of a sparse file under 64 MiB.
TEST_F(MemoryTest, APlainMovieLargerThanTheBudgetIsRefusedUnread) {
  const fs::path path = Write("sparse.swf", SwfBuilder().Tag(14, Sound(1, Repeat(0x11, 100))).Fws());
  constexpr std::uint64_t kSize = std::uint64_t{3} << 30;
  fs::resize_file(path, kSize);
  Limits limits;
  limits.memory = 64 * kMiB;
  const Opening o = OpenInChild(path, limits);
  Report("sparse 3 GB plain movie within 64 MiB", kSize, o);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.first_problem, ProblemCode(LimitCode::kMovieTooLarge));
  EXPECT_LT(o.Growth(), 16 * kMiB);
}

// Without a limit the budget comes from the system; if that could not be
// read, hostile movies could take every byte there is.
TEST(MemoryBudgetTest, SystemAvailableMemoryIsKnown) {
  const std::optional<std::uint64_t> available = SystemAvailableMemory();
  ASSERT_TRUE(available.has_value());
  EXPECT_GT(*available, 0u);
  EXPECT_LE(*available, test::ProcKilobytes("/proc/meminfo", "MemTotal"));
}

// About 100 MB uncompressed, of the kinds real movies carry: sounds, bitmaps
// and JPEG pictures whose data zlib cannot shrink.
Bytes HundredMegabyteBody() {
  SwfBuilder movie;
  for (std::uint16_t i = 0; i < 50; ++i) movie.LongTag(14, Sound(i, Noise(kMiB, i)));
  for (std::uint16_t i = 0; i < 30; ++i)
    movie.LongTag(20, LosslessRgb(static_cast<std::uint16_t>(100 + i), 512, 512, ZlibCompress(Noise(kMiB, i), 1)));
  const Bytes jpeg = test::EncodeTestJpeg(1024, 768, 95);
  const Bytes jpeg2 = Concat({U16(0), Bytes{0xFF, 0xD9, 0xFF, 0xD8}, jpeg});
  for (std::uint16_t i = 0; i < 20 * kMiB / jpeg.size(); ++i) {
    Bytes tag = jpeg2;
    tag[0] = static_cast<std::uint8_t>(i);
    movie.LongTag(21, tag);
  }
  return movie.End().Body();
}

TEST_F(MemoryTest, HundredMegabyteMoviePeaksAtItsDataPlusItsItems) {
  if (kSanitized) GTEST_SKIP() << "resident memory is measured in the build without sanitizers";
  const Bytes body = HundredMegabyteBody();
  const std::size_t movie_size = 8 + body.size();
  const fs::path plain = Write("big-fws.swf", Concat({Text("FWS"), U8(10), U32(std::uint32_t(movie_size)), body}));
  const Bytes compressed_body = ZlibCompress(body, 1);
  const fs::path compressed =
      Write("big-cws.swf", Concat({Text("CWS"), U8(10), U32(std::uint32_t(movie_size)), compressed_body}));
  const std::size_t compressed_size = 8 + compressed_body.size();

  const Opening fws = OpenInChild(plain);
  Report("plain movie", movie_size, fws);
  EXPECT_TRUE(fws.ok);
  EXPECT_GT(fws.item_bytes, 90 * kMiB);
  EXPECT_LT(fws.Growth(), movie_size + fws.item_bytes + 48 * kMiB);

  const Opening cws = OpenInChild(compressed);
  Report("compressed movie", compressed_size, cws);
  EXPECT_TRUE(cws.ok);
  EXPECT_EQ(cws.item_bytes, fws.item_bytes);
  EXPECT_LT(cws.Growth(), compressed_size + movie_size + cws.item_bytes + 48 * kMiB);
}

// What making one full-mode item takes at its peak, and what it is booked
// to take, from quarrimo-making-peak: a process that opens the movie, makes
// the item and does nothing else, so that no allocator state of this one
// (what earlier tests freed) blurs the figure.
struct Making {
  std::uint64_t cost = 0;
  std::uint64_t growth = 0;
};

Making MakeItem(const fs::path& movie, const std::string& line) {
  const std::string command = std::string(QUARRIMO_MAKING_PEAK_PATH) + " '" + movie.string() + "' '" + line + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start " + command);
  unsigned long long cost = 0, growth = 0;
  const int read = std::fscanf(pipe, "%llu %llu", &cost, &growth);
  const int status = ::pclose(pipe);
  if (read != 2 || status != 0) throw std::runtime_error(command + " failed");
  return {cost, growth};
}

// A JPEG of noise (the least a JPEG compresses) and an alpha plane of noise:
// a PNG that does not compress either, the worst a budget must hold.
Bytes NoisyJpeg3(std::uint16_t id, int width, int height, bool progressive) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const test::Picture noisy{width, height, 3, Noise(pixels * 3, id)};
  test::JpegOptions options = test::JpegOptions().Quality(90);
  if (progressive) options.Progressive();
  const Bytes jpeg = test::EncodeJpeg(noisy, options);
  return Concat({U16(id), U32(static_cast<std::uint32_t>(jpeg.size())), jpeg, ZlibCompress(Noise(pixels, id + 1), 1)});
}

// What making a full-mode picture is booked to take (the budget's charge,
// and what bounds the making ahead of saving) covers what making it takes
// in a real run,
// and is close to it for pictures that do not compress: for pictures small
// enough to be filtered at once and for those streamed through libpng, from
// JPEGs of one scan and of several, and from bitmaps with alpha.
TEST_F(MemoryTest, MakingAPictureTakesWhatItsCostSays) {
  if (kSanitized) GTEST_SKIP() << "resident memory is measured in the build without sanitizers";
  struct Case {
    const char* name;
    std::function<Bytes()> tag;  // DefineBitsJPEG3 or DefineBitsLossless2, made when its turn comes
    std::uint16_t code;
    const char* line;
  };
  const Case cases[] = {
      {"JPEG with alpha, 1024 x 1024", [] { return NoisyJpeg3(3, 1024, 1024, false); }, 35, "3a35.alpha.PNG"},
      {"progressive JPEG with alpha, 1024 x 1024", [] { return NoisyJpeg3(4, 1024, 1024, true); }, 35,
       "4a35.alpha.PNG"},
      {"JPEG with alpha, 4200 x 4200 (streamed)", [] { return NoisyJpeg3(5, 4200, 4200, false); }, 35,
       "5a35.alpha.PNG"},
      {"bitmap with alpha, 1024 x 1024",
       [] { return LosslessRgb(6, 1024, 1024, ZlibCompress(Noise(1024 * 1024 * 4), 1)); }, 36, "6.PNG"},
  };
  for (const Case& c : cases) {
    const fs::path path = Write("picture.swf", SwfBuilder().LongTag(c.code, c.tag()).End().Fws());
    const Making m = MakeItem(path, c.line);
    std::printf("[ memory   ] %s: cost %.1f MiB, making took %.1f MiB\n", c.name, double(m.cost) / kMiB,
                double(m.growth) / kMiB);
    EXPECT_GE(m.cost, m.growth) << c.name;
    // Booked for pixels that do not compress, which these are.
    EXPECT_LE(m.cost, m.growth + m.growth / 4 + 4 * kMiB) << c.name;
  }
}

// The same for a sound made as a WAV: PCM as it is (the samples written
// once, behind the header), and ADPCM decoded (the decoded samples, then
// the WAV of them).
TEST_F(MemoryTest, MakingASoundTakesWhatItsCostSays) {
  if (kSanitized) GTEST_SKIP() << "resident memory is measured in the build without sanitizers";
  constexpr std::uint32_t kFrames = 44100 * 60;  // a minute
  struct Case {
    const char* name;
    Bytes tag;  // DefineSound
  };
  const Case cases[] = {
      {"a minute of 16-bit stereo PCM", Concat({U16(1), U8(0x3F), U32(kFrames), Noise(std::size_t{kFrames} * 4)})},
      {"4-bit stereo ADPCM, 2 MiB", Concat({U16(1), U8(0x1F), U32(1u << 24), U8(0x80), Noise(2 * kMiB)})},
  };
  for (const Case& c : cases) {
    const fs::path path = Write("sound.swf", SwfBuilder().LongTag(14, c.tag).End().Fws());
    const Making m = MakeItem(path, "1.WAV");
    std::printf("[ memory   ] %s: cost %.1f MiB, making took %.1f MiB\n", c.name, double(m.cost) / kMiB,
                double(m.growth) / kMiB);
    EXPECT_GE(m.cost, m.growth) << c.name;
    EXPECT_LE(m.cost, 2 * m.growth + 4 * kMiB) << c.name;
  }
}

// The same for a video, whose FLV is decoded once as it is made: the frames
// its decoder holds, from the real encoders, at the size the stream states.
TEST_F(MemoryTest, MakingAVideoTakesWhatItsCostSays) {
  if (kSanitized) GTEST_SKIP() << "resident memory is measured in the build without sanitizers";
  QUARRIMO_NEED(test::HaveTool("ffmpeg"), "needs ffmpeg on the PATH (Debian package ffmpeg)");
  struct Case {
    const char* name;
    std::uint8_t codec;  // as DefineVideoStream names it
    const char* encode;
  };
  const Case cases[] = {
      {"H.264 with B-frames, 640 x 360", 7, " -pix_fmt yuv420p -c:v libx264 -bf 2 -f flv"},
      {"Sorenson H.263, 640 x 360", 2, " -pix_fmt yuv420p -c:v flv -f flv"},
      {"screen video, 640 x 360", 3, " -pix_fmt bgr24 -c:v flashsv -f flv"},
  };
  for (const Case& c : cases) {
    const test::EncodedMedia video = test::EncodeWithFfmpeg(
        dir_, "video.flv", "-f lavfi -i testsrc=size=640x360:rate=12 -frames:v 24" + std::string(c.encode));
    const fs::path path =
        Write("video.swf", SwfBuilder().Raw(test::VideoStreamTags(5, c.codec, 640, 360, video)).End().Fws());
    const Making m = MakeItem(path, "5.FLV");
    std::printf("[ memory   ] %s: cost %.1f MiB, making took %.1f MiB\n", c.name, double(m.cost) / kMiB,
                double(m.growth) / kMiB);
    EXPECT_GE(m.cost, m.growth) << c.name;
    EXPECT_LE(m.cost, 2 * m.growth + 8 * kMiB) << c.name;
  }
}

// A movie with one item of each kind, opened again and again.
Bytes EveryKindMovie() {
  const Bytes jpeg = test::EncodeTestJpeg(32, 16);
  return SwfBuilder()
      .Tag(14, Sound(3, Repeat(0x22, 40)))
      .LongTag(20, LosslessRgb(7, 40, 30, ZlibCompress(Noise(40 * 30 * 4))))
      .LongTag(21, Concat({U16(5), Bytes{0xFF, 0xD9, 0xFF, 0xD8}, jpeg}))
      .Tag(18, Bytes{0x2E, 0x2E, 0x40, 0x02})
      .Tag(19, Concat({U32(0), Repeat(0x33, 50)}))
      .End()
      .Cws();
}

// Live heap after the 10th and the 1000th opening: the catalogue releases
// the previous movie's objects, so nothing piles up.
TEST_F(MemoryTest, ThousandOpeningsInOneWindowKeepMemoryFlat) {
  const Bytes movie = EveryKindMovie();
  QuietFrontEnd ui;
  Catalogue catalogue;
  SwfExtractor extractor(catalogue, ui);
  std::size_t heap_at_10 = 0, rss_at_10 = 0;
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(extractor.ExtractSwfFromBytes(movie));
    ASSERT_GE(ui.lines, 4u);
    if (i == 10) {
      heap_at_10 = test::LiveHeapBytes();
      rss_at_10 = test::ProcStatusBytes("VmRSS");
    }
  }
  const std::size_t heap = test::LiveHeapBytes(), rss = test::ProcStatusBytes("VmRSS");
  std::printf("[ memory   ] 1000 openings: live heap %+ld bytes, resident %+ld KiB after the 10th\n",
              long(heap) - long(heap_at_10), (long(rss) - long(rss_at_10)) / 1024);
  EXPECT_LT(heap, heap_at_10 + 16 * 1024);
  if (!kSanitized) {
    EXPECT_LT(rss, rss_at_10 + 4 * kMiB);
  }
}

// The command line opens each movie with a catalogue of its own; a thousand
// movies in one run leave nothing behind either.
TEST_F(MemoryTest, ThousandMoviesOnTheCommandLineKeepMemoryFlat) {
  const fs::path movie = Write("every-kind.swf", EveryKindMovie());
  std::ostream out(nullptr);  // the listing goes nowhere
  ASSERT_EQ(RunBatch(std::vector<fs::path>(10, movie), BatchOptions{}, out), 0);
  const std::size_t heap_at_10 = test::LiveHeapBytes(), rss_at_10 = test::ProcStatusBytes("VmRSS");
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(RunBatch(std::vector<fs::path>(100, movie), BatchOptions{}, out), 0);
  }
  const std::size_t heap = test::LiveHeapBytes(), rss = test::ProcStatusBytes("VmRSS");
  std::printf("[ memory   ] 1000 movies on the command line: live heap %+ld bytes, resident %+ld KiB\n",
              long(heap) - long(heap_at_10), (long(rss) - long(rss_at_10)) / 1024);
  EXPECT_LT(heap, heap_at_10 + 16 * 1024);
  if (!kSanitized) {
    EXPECT_LT(rss, rss_at_10 + 4 * kMiB);
  }
}

}  // namespace
}  // namespace quarrimo
