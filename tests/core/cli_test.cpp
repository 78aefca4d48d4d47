// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line front end: output names, JSON Lines, saving, exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/batch.h"
#include "cli/listing.h"
#include "cli/movie_scan.h"
#include "extract/item_files.h"
#include "extract/messages.h"
#include "swf_builder.h"
#include "vector_fixtures.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::ReadFile;
using test::SwfBuilder;
using test::TempDir;
using test::U16;
using test::U32;
using test::U8;
using test::WriteFile;

// DefineSound: id, format byte (code in the top 4 bits), sample count, data.
Bytes DefineSound(std::uint16_t id, std::uint8_t format_code, const Bytes& data) {
  return Concat({U16(id), U8(static_cast<std::uint8_t>(format_code << 4)), U32(100), data});
}

// A sound of an unknown format that cannot be saved (first, so that it has
// no earlier extension to take over), two MP3 sounds with the same id (same
// line text), one WAV.
Bytes SoundMovie() {
  return SwfBuilder()
      .Stage(15, 0, 11000, 0, 8010)
      .Tag(14, DefineSound(9, 6, Bytes(5, 0xC1)))
      .Tag(14, DefineSound(3, 2, Bytes(10, 0xA1)))
      .Tag(14, DefineSound(3, 2, Bytes(20, 0xA2)))
      .Tag(14, DefineSound(4, 1, Bytes(30, 0xB1)))
      .End()
      .Cws();
}

TEST(OutputNames, RepeatedNamesGetANumberBeforeTheExtension) {
  std::set<std::string> used;
  const std::pair<const char*, const char*> cases[] = {
      {"3.MP3", "3.MP3"}, {"3.MP3", "3-2.MP3"}, {"3.MP3", "3-3.MP3"}, {"12a35.JPG", "12a35.JPG"},
      {"9", "9"},         {"9", "9-2"},         {"3-2.MP3", "3-2-2.MP3"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(UniqueName(used, name), expected) << name;
}

// A name from outside (a movie's file name, a line) never leaves its folder
// and is no device on Windows; every other name stays as it is.
TEST(OutputNames, UnsafeNamesGetASafeReplacement) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "_"},           {".", "_"},           {"..", "__"},        {"...", "___"},    {". .", "___"},
      {"a.", "a_"},        {"tune. ", "tune__"}, {"v1.0.", "v1.0_"},  {" x", " x"},
      {"a/b", "a_b"},      {"..\\x", ".._x"},    {"/", "_"},         {std::string("a\0b", 3), "a_b"},
      {"CON", "_CON"},     {"con", "_con"},      {"nul.txt", "_nul.txt"}, {"Aux .bmp", "_Aux .bmp"},
      {"COM1", "_COM1"},   {"lpt9.swf", "_lpt9.swf"}, {"COM\xC2\xB9", "_COM\xC2\xB9"}, {"CONOUT$", "_CONOUT$"},
      {"CONSOLE", "CONSOLE"}, {"COM10", "COM10"}, {"NULL.txt", "NULL.txt"}, {"x.CON", "x.CON"},
      {"tune", "tune"},    {".hidden", ".hidden"}, {"1a21.JPG", "1a21.JPG"}, {"影片", "影片"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(SafeName(name), expected) << name;
}

// Items' lines as file names: each part made safe, embedded movies' items in
// their subfolders, numbered where a name repeats.
TEST(OutputNames, ItemFilesFollowTheLines) {
  ItemFiles files;
  EXPECT_EQ(files.NameFor("1a21.JPG"), "1a21.JPG");
  EXPECT_EQ(files.NameFor("1a21.JPG"), "1a21-2.JPG");
  EXPECT_EQ(files.NameFor("5/3.MP3"), "5/3.MP3");
  EXPECT_EQ(files.NameFor("5/3.MP3"), "5/3-2.MP3");
  EXPECT_EQ(files.NameFor("5.x/3"), "5.x/3");
  EXPECT_EQ(files.NameFor("5.x/3"), "5.x/3-2");
  EXPECT_EQ(files.NameFor("../CON/x.bin"), "__/_CON/x.bin");
}

TEST(Batch, JsonLinesDescribeEveryItemAndTheFilesWritten) {
  TempDir dir;
  const fs::path movie = dir.path() / "tune.swf";
  WriteFile(movie, SoundMovie());
  const fs::path out = dir.path() / "out";

  std::ostringstream os;
  BatchOptions options;
  options.json = true;
  options.output_dir = out;
  EXPECT_EQ(RunBatch({movie}, options, os), 0);

  const auto j = nlohmann::json::parse(os.str());
  EXPECT_EQ(j["path"], movie.string());
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["status"], "Crack complete!");
  EXPECT_EQ(j["movie"], nlohmann::json::parse(R"({"version": 10, "compression": "zlib", "width": 550,
                                                  "height": 400.5, "frame_rate": 12.0, "frames": 1})"));
  EXPECT_TRUE(j["messages"].empty());
  const auto& items = j["items"];
  ASSERT_EQ(items.size(), 4u);
  const char* lines[] = {"9", "3.MP3", "3.MP3", "4.WAV"};
  const char* kinds[] = {"", "MP3", "MP3", "WAV"};
  const std::size_t sizes[] = {0, 15, 25, 35};
  const char* files[] = {nullptr, "3.MP3", "3-2.MP3", "4.WAV"};
  const int ids[] = {9, 3, 3, 4};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i]["index"], i + 1);
    EXPECT_EQ(items[i]["tag"], 14);
    EXPECT_EQ(items[i]["id"], ids[i]);
    EXPECT_EQ(items[i]["line"], lines[i]);
    EXPECT_EQ(items[i]["kind"], kinds[i]);
    EXPECT_EQ(items[i]["size"], sizes[i]);
    if (files[i]) {
      EXPECT_EQ(items[i]["file"], (out / files[i]).string());
      EXPECT_EQ(ReadFile(out / files[i]).size(), sizes[i]);
    } else {
      EXPECT_FALSE(items[i].contains("file"));
    }
  }
  EXPECT_FALSE(fs::exists(out / "9"));
}

// A sound stream comes from its head tag, which defines no character: its
// item has a tag and no id.
TEST(Batch, JsonGivesAStreamItsHeadTagAndNoId) {
  TempDir dir;
  const fs::path movie = dir.path() / "stream.swf";
  // An MP3 stream: the head (playback and stream format, samples per block,
  // latency), one block (samples, seek, MP3 data).
  WriteFile(movie, SwfBuilder()
                       .Tag(45, Concat({U8(0x2E), U8(0x2E), U16(1152), U16(0)}))
                       .Tag(19, Concat({U16(1152), U16(0), Bytes(40, 0xA5)}))
                       .Tag(14, DefineSound(6, 2, Bytes(10, 0xA1)))
                       .End()
                       .Fws());
  std::ostringstream os;
  BatchOptions options;
  options.json = true;
  EXPECT_EQ(RunBatch({movie}, options, os), 0);
  const auto items = nlohmann::json::parse(os.str())["items"];
  ASSERT_EQ(items.size(), 2u);
  // The stream is listed once it is closed, at End.
  EXPECT_EQ(items[0]["line"], "6.MP3");
  EXPECT_EQ(items[0]["tag"], 14);
  EXPECT_EQ(items[0]["id"], 6);
  EXPECT_EQ(items[1]["line"], "0.MP3");
  EXPECT_EQ(items[1]["tag"], 45);
  EXPECT_FALSE(items[1].contains("id"));
}

// The facts an item carries are listed under their own keys, each only when
// set; the keys every item has stay as they were.
TEST(Listing, JsonCarriesTheFactsThatAreSet) {
  const auto item = [](std::uint16_t tag, std::uint16_t id, ItemKind kind, void (*set)(ItemFacts&)) {
    Item made{.line = "x", .kind = kind, .bytes = {}, .origin = {.tag = tag, .character = id, .offset = 99}, .facts = {}};
    set(made.facts);
    return made;
  };
  struct Case {
    const char* what;
    Item item;
    nlohmann::json expected;
  };
  const nlohmann::json base = {{"index", 2}, {"line", "x"}, {"size", 10}};
  const auto with = [&base](nlohmann::json extra) {
    nlohmann::json j = base;
    j.update(extra);
    return j;
  };
  const Case cases[] = {
      {"no facts", item(87, 4, ItemKind::kBinary, [](ItemFacts&) {}), with({{"kind", "bin"}, {"tag", 87}, {"id", 4}})},
      {"picture", item(36, 5, ItemKind::kBitmap, [](ItemFacts& f) { f.width = 640, f.height = 480; }),
       with({{"kind", "bmp"}, {"tag", 36}, {"id", 5}, {"width", 640}, {"height", 480}})},
      {"event sound", item(14, 3, ItemKind::kWav, [](ItemFacts& f) {
         f.format = "adpcm", f.rate = 22050, f.channels = 2, f.samples = 44100;
       }),
       with({{"kind", "WAV"}, {"tag", 14}, {"id", 3}, {"format", "adpcm"}, {"rate", 22050}, {"channels", 2},
             {"samples", 44100}})},
      {"stream sound, rate alone known", item(18, 0, ItemKind::kMp3, [](ItemFacts& f) { f.format = "mp3", f.rate = 44100; }),
       with({{"kind", "MP3"}, {"tag", 18}, {"format", "mp3"}, {"rate", 44100}})},
      {"video", item(60, 7, ItemKind::kVideo, [](ItemFacts& f) {
         f.width = 320, f.height = 240, f.codec = "vp6", f.frames = 12, f.frame_rate = 12.5;
       }),
       with({{"kind", "flv"}, {"tag", 60}, {"id", 7}, {"width", 320}, {"height", 240}, {"codec", "vp6"},
             {"frames", 12}, {"frame_rate", 12.5}})},
      {"shape", item(32, 8, ItemKind::kSvg, [](ItemFacts& f) { f.width = 11, f.height = 5; }),
       with({{"kind", "svg"}, {"tag", 32}, {"id", 8}, {"width", 11}, {"height", 5}})},
      {"font", item(48, 9, ItemKind::kTtf, [](ItemFacts& f) { f.glyphs = 80, f.name = "Arial"; }),
       with({{"kind", "ttf"}, {"tag", 48}, {"id", 9}, {"glyphs", 80}, {"name", "Arial"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListedItem listed{.index = 2, .item = c.item, .size = 10, .file = std::nullopt, .note = {}};
    EXPECT_EQ(ItemJson(listed), c.expected);
    EXPECT_EQ(ItemText(listed), std::string("x\t") + (c.expected["kind"].get<std::string>()) + "\t10\n");
  }
}

TEST(Batch, SeveralMoviesGoToOneFolderEachAndFailuresSetTheStatus) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  WriteFile(dir.path() / "a" / "m.swf", SoundMovie());
  WriteFile(dir.path() / "b" / "m.swf", SoundMovie());
  WriteFile(dir.path() / "old.swf", SwfBuilder().Version(4).End().Fws());

  std::ostringstream os;
  BatchOptions options;
  options.output_dir = dir.path() / "out";
  EXPECT_EQ(RunBatch({dir.path() / "a" / "m.swf", dir.path() / "b" / "m.swf", dir.path() / "old.swf"}, options, os), 1);
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "m" / "4.WAV"));
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "m-2" / "4.WAV"));
  EXPECT_NE(os.str().find("wrong\n"), std::string::npos);
}

// Movies named "...swf", "CON.swf", ".swf" or "a..swf" in a folder: their
// folders under -o are made safe and unique, and nothing is written outside
// -o.
TEST(Batch, MovieNamesNeverLeaveTheOutputFolder) {
  TempDir dir;
  const fs::path in = dir.path() / "in";
  fs::create_directories(in / "CON");
  for (const char* name : {"...swf", "CON.swf", ".swf", "__.swf", "a..swf", "CON/x.swf"}) WriteFile(in / name, SoundMovie());
  const fs::path out = dir.path() / "box" / "out";
  std::ostringstream os;
  BatchOptions options;
  options.output_dir = out;
  EXPECT_EQ(RunBatch({in}, options, os), 0);
  std::set<std::string> folders;
  for (const auto& e : fs::directory_iterator(out)) folders.insert(e.path().filename().string());
  EXPECT_EQ(folders, (std::set<std::string>{"_CON", "__", "__-2", ".swf", "a_", "_CON-2"}));
  EXPECT_TRUE(fs::exists(out / "_CON" / "x" / "4.WAV"));
  EXPECT_TRUE(fs::exists(out / "__" / "4.WAV"));
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir.path() / "box")) beside.insert(e.path().filename().string());
  EXPECT_EQ(beside, (std::set<std::string>{"out"}));
}

// A batch holding the fan-out of embedded movies: that movie stops at its
// limit with the problem, keeping what it found; the next movie and the
// summary follow.
TEST(Batch, AMovieThatReachesItsLimitsCostsItselfAlone) {
  TempDir dir;
  WriteFile(dir.path() / "a.swf", test::FanOutMovie(8, 8));
  WriteFile(dir.path() / "b.swf", SoundMovie());
  std::ostringstream os;
  std::ostringstream err;
  BatchOptions options;
  options.json = true;
  options.all_media = true;
  options.jobs = 2;
  EXPECT_EQ(RunBatch({dir.path()}, options, os, err), 0);
  std::istringstream lines(os.str());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const auto fan = nlohmann::json::parse(line);
  EXPECT_TRUE(fan["ok"]);
  EXPECT_EQ(fan["items"].size(), Limits{}.embedded_movies + 1);
  ASSERT_EQ(fan["problems"].size(), 1u);
  EXPECT_EQ(fan["problems"][0]["code"], "too-many-embedded-movies");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(nlohmann::json::parse(line)["items"].size(), 4u);
  EXPECT_NE(err.str().find("quarrimo-extract: 2 movies, 10005 items"), std::string::npos) << err.str();
}

// An existing file costs its own item alone: refused as that item's problem
// (status 1), passed over in silence with --skip-existing (status 0, so an
// interrupted run can be resumed), replaced with --force.
TEST(Batch, ExistingFilesAreKeptUnlessForced) {
  TempDir dir;
  const fs::path movie = dir.path() / "tune.swf";
  WriteFile(movie, SoundMovie());
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  WriteFile(out / "3.MP3", Bytes{1, 2, 3});

  BatchOptions options;
  options.output_dir = out;
  options.json = true;
  {
    std::ostringstream os;
    EXPECT_EQ(RunBatch({movie}, options, os), 1);
    EXPECT_EQ(ReadFile(out / "3.MP3"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile(out / "3-2.MP3").size(), 25u);
    EXPECT_EQ(ReadFile(out / "4.WAV").size(), 35u);
    const auto j = nlohmann::json::parse(os.str());
    ASSERT_EQ(j["problems"].size(), 1u);
    EXPECT_EQ(j["problems"][0]["code"], "item-file-exists");
    EXPECT_EQ(j["problems"][0]["file"], (out / "3.MP3").string());
    EXPECT_EQ(j["problems"][0]["tag"], 14);
    EXPECT_FALSE(j["items"][1].contains("file"));
    EXPECT_EQ(j["items"][2]["file"], (out / "3-2.MP3").string());
  }
  fs::remove(out / "4.WAV");
  {
    std::ostringstream os;
    options.existing = ExistingFile::kSkip;
    EXPECT_EQ(RunBatch({movie}, options, os), 0);
    EXPECT_EQ(ReadFile(out / "3.MP3"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile(out / "4.WAV").size(), 35u);
    const auto j = nlohmann::json::parse(os.str());
    EXPECT_TRUE(j["problems"].empty());
    EXPECT_FALSE(j["items"][1].contains("file"));
    EXPECT_EQ(j["items"][3]["file"], (out / "4.WAV").string());
  }
  {
    std::ostringstream os;
    options.existing = ExistingFile::kReplace;
    EXPECT_EQ(RunBatch({movie}, options, os), 0);
    EXPECT_EQ(ReadFile(out / "3.MP3").size(), 15u);
  }
}

// Each problem with the code a script tests, where it happened and the
// sentence the user sees; the messages stay as the window shows them.
TEST(Batch, JsonProblemsGiveCodeTagOffsetAndText) {
  TempDir dir;
  const fs::path damaged = dir.path() / "damaged.swf";
  // A DefineSound too short to read, then the movie breaks off without End.
  WriteFile(damaged, SwfBuilder().Tag(14, Bytes{3, 0, 0x2E}).Tag(14, DefineSound(4, 1, Bytes(8, 1))).Fws());
  const fs::path not_swf = dir.path() / "text.swf";
  WriteFile(not_swf, test::Text("just some text, not a movie"));

  std::ostringstream os;
  BatchOptions options;
  options.json = true;
  EXPECT_EQ(RunBatch({damaged, not_swf}, options, os), 1);
  std::istringstream lines(os.str());
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);

  const auto j = nlohmann::json::parse(first);
  ASSERT_EQ(j["problems"].size(), 2u);
  EXPECT_EQ(j["problems"][0]["code"], "sound-too-short");
  EXPECT_EQ(j["problems"][0]["tag"], 14);
  EXPECT_EQ(j["problems"][0]["offset"], 21);
  EXPECT_EQ(j["problems"][0]["text"], ProblemText(Problem(ReadCode::kSoundTooShort, {.needed = 7, .available = 3}).AtTag(14).AtOffset(21).Of(3)));
  EXPECT_EQ(j["problems"][1]["code"], "movie-broken-off");
  EXPECT_TRUE(j["problems"][1]["tag"].is_null());
  EXPECT_EQ(j["messages"].size(), 2u) << "the damage, then the skipped tag";
  EXPECT_EQ(j["items"].size(), 1u);

  const auto refused = nlohmann::json::parse(second);
  ASSERT_EQ(refused["problems"].size(), 1u);
  EXPECT_EQ(refused["problems"][0]["code"], "not-swf");
  EXPECT_TRUE(refused["problems"][0]["offset"].is_null());
  EXPECT_EQ(refused["messages"], nlohmann::json::array({"这个文件不是SWF文件"}));
}

int RunCli(const std::string& args, std::string* output = nullptr) {
  const std::string command = std::string(QUARRIMO_CLI_PATH) + " " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return WEXITSTATUS(status);
}

TEST(CommandLine, ExitStatus) {
  TempDir dir;
  WriteFile(dir.path() / "good.swf", SoundMovie());
  std::string out;
  EXPECT_EQ(RunCli((dir.path() / "good.swf").string(), &out), 0);
  EXPECT_EQ(out, "9\t-\t0\t(not saved: unknown format)\n3.MP3\tMP3\t15\n3.MP3\tMP3\t25\n4.WAV\tWAV\t35\nCrack complete!\n");
  EXPECT_EQ(RunCli((dir.path() / "missing.swf").string()), 1);
  EXPECT_EQ(RunCli(""), 2);
  EXPECT_EQ(RunCli("--no-such-option x.swf"), 2);
  EXPECT_EQ(RunCli("--help", &out), 0);
  EXPECT_NE(out.find("--json"), std::string::npos);
  EXPECT_EQ(RunCli("--version", &out), 0);
  EXPECT_NE(out.find("quarrimo-extract"), std::string::npos);
}

// Full mode saves an embedded movie's items into the movie's own folder.
TEST(CommandLine, AllSavesEmbeddedMoviesItemsIntoTheirFolder) {
  TempDir dir;
  const Bytes inner = SwfBuilder().Tag(14, DefineSound(3, 2, Bytes(10, 0xA1))).End().Cws();
  const Bytes movie = SwfBuilder()
                          .Tag(14, DefineSound(3, 2, Bytes(10, 0xA2)))
                          .LongTag(87, Concat({U16(5), U32(0), inner}))
                          .End()
                          .Fws();
  WriteFile(dir.path() / "outer.swf", movie);
  const fs::path out = dir.path() / "out";
  std::string listing;
  EXPECT_EQ(RunCli("--all -o " + out.string() + " " + (dir.path() / "outer.swf").string(), &listing), 0);
  // Full mode saves an event sound's MP3 frames alone (no format byte, sample
  // count or seek samples before them), so the file plays anywhere.
  EXPECT_EQ(listing, "3.MP3\tMP3\t8\t" + (out / "3.MP3").string() + "\n5.SWF\tswf\t" + std::to_string(inner.size()) +
                         "\t" + (out / "5.SWF").string() + "\n5/3.MP3\tMP3\t8\t" + (out / "5" / "3.MP3").string() +
                         "\nCrack complete!\n");
  EXPECT_EQ(ReadFile(out / "5" / "3.MP3").back(), 0xA1);
  EXPECT_EQ(ReadFile(out / "5.SWF"), inner);
  // The default mode lists neither.
  EXPECT_EQ(RunCli((dir.path() / "outer.swf").string(), &listing), 0);
  EXPECT_EQ(listing, "3.MP3\tMP3\t15\nCrack complete!\n");
}

// A picture full mode makes on saving that cannot be made (its data is
// damaged) is that item's loss alone: reported with its problem, the other
// items saved, and the status says not everything was.
TEST(Batch, APictureThatCannotBeMadeOnSavingIsReportedAndTheRestSaved) {
  TempDir dir;
  Bytes corrupt = test::ZlibCompress(Bytes(4 * 8 * 8, 9));
  corrupt[4] ^= 0xFF;
  const fs::path movie = dir.path() / "damaged.swf";
  WriteFile(movie, SwfBuilder()
                       .Tag(36, Concat({U16(5), U8(5), U16(8), U16(8), corrupt}))
                       .Tag(14, DefineSound(3, 2, Bytes(10, 0xA1)))
                       .End()
                       .Fws());
  std::ostringstream os;
  BatchOptions options;
  options.json = true;
  options.all_media = true;
  options.output_dir = dir.path() / "out";
  EXPECT_EQ(RunBatch({movie}, options, os), 1);
  const auto j = nlohmann::json::parse(os.str());
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "5.PNG"));
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "3.MP3"));
  EXPECT_TRUE(j["items"][0]["size"].is_null());
  EXPECT_FALSE(j["items"][0].contains("file"));
  ASSERT_EQ(j["problems"].size(), 1u);
  EXPECT_EQ(j["problems"][0]["code"], "bitmap-data-corrupt");
  EXPECT_EQ(j["problems"][0]["tag"], 36);
  EXPECT_EQ(j["messages"].size(), 1u);
}

// A video stream without frames: size 0, nothing written, the others saved
// and their sizes told once they are made.
TEST(Batch, AnEmptyVideoStreamIsListedWithSizeZeroAndNotWritten) {
  TempDir dir;
  const fs::path movie = dir.path() / "empty-video.swf";
  WriteFile(movie, SwfBuilder()
                       .Tag(60, Concat({U16(4), U16(0), U16(64), U16(48), U8(0), U8(2)}))
                       .Tag(36, Concat({U16(5), U8(5), U16(2), U16(2), test::ZlibCompress(Bytes(4 * 2 * 2, 0x80))}))
                       .End()
                       .Fws());
  BatchOptions options;
  options.all_media = true;
  std::ostringstream listing;
  EXPECT_EQ(RunBatch({movie}, options, listing), 0);
  EXPECT_EQ(listing.str(), "4.FLV\tflv\t0\t(not saved: empty)\n5.PNG\tpng\t-\nCrack complete!\n");

  options.json = true;
  options.output_dir = dir.path() / "out";
  std::ostringstream json;
  EXPECT_EQ(RunBatch({movie}, options, json), 0);
  const auto j = nlohmann::json::parse(json.str());
  EXPECT_EQ(j["items"][0]["size"], 0);
  EXPECT_FALSE(j["items"][0].contains("file"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "4.FLV"));
  EXPECT_EQ(j["items"][1]["size"], fs::file_size(dir.path() / "out" / "5.PNG"));
}

// Making full mode's items on several threads while they are saved in order
// changes nothing: the same listing, files, bytes and problems, including an
// item that fails to be made between others.
TEST(Batch, ItemsMadeAheadOnSeveralThreadsAreSavedAsWhenMadeInTurn) {
  TempDir dir;
  SwfBuilder builder;
  for (std::uint16_t id = 1; id <= 24; ++id) {
    Bytes pixels(4 * 16 * 16);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * id);
    Bytes zlib = test::ZlibCompress(pixels);
    if (id == 7) zlib[4] ^= 0xFF;  // fails when it is made
    builder.Tag(36, Concat({U16(id), U8(5), U16(16), U16(16), zlib}));
    if (id % 4 == 0) builder.Tag(14, Concat({U16(static_cast<std::uint16_t>(100 + id)), U8(0x32), U32(64), Bytes(128, static_cast<std::uint8_t>(id))}));
  }
  const fs::path movie = dir.path() / "many.swf";
  WriteFile(movie, builder.End().Fws());

  std::string listings[2];
  for (const unsigned threads : {1u, 4u}) {
    BatchOptions options;
    options.json = true;
    options.all_media = true;
    options.make_threads = threads;
    options.output_dir = dir.path() / std::to_string(threads);
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch({movie}, options, out, err), 1) << "one picture cannot be made";
    listings[threads == 1 ? 0 : 1] = out.str();
  }
  const auto one = nlohmann::json::parse(listings[0]), four = nlohmann::json::parse(listings[1]);
  ASSERT_EQ(one["items"].size(), 30u);
  EXPECT_EQ(one["problems"], four["problems"]);
  ASSERT_EQ(one["problems"].size(), 1u);
  for (std::size_t i = 0; i < one["items"].size(); ++i) {
    const auto& a = one["items"][i];
    const auto& b = four["items"][i];
    SCOPED_TRACE(a["line"].get<std::string>());
    EXPECT_EQ(a["line"], b["line"]);
    EXPECT_EQ(a["size"], b["size"]);
    ASSERT_EQ(a.contains("file"), b.contains("file"));
    if (a.contains("file")) {
      EXPECT_EQ(ReadFile(a["file"].get<std::string>()), ReadFile(b["file"].get<std::string>()));
    }
  }
}

TEST(CommandLine, KindsAndScale) {
  const std::optional<ItemFamilies> shapes_and_sounds = ParseKinds("shapes,sounds");
  ASSERT_TRUE(shapes_and_sounds);
  EXPECT_EQ(shapes_and_sounds->count(), 2u);
  EXPECT_TRUE(shapes_and_sounds->test(static_cast<std::size_t>(ItemFamily::kShapes)));
  EXPECT_EQ(ParseKinds("all"), AllFamilies());
  EXPECT_EQ(ParseKinds("texts,buttons")->count(), 2u);
  for (const char* wrong : {"", "shape", "shapes,", ",sounds", "Shapes"}) EXPECT_FALSE(ParseKinds(wrong)) << wrong;

  TempDir dir;
  const Bytes sound = Concat({U16(1), U8(0x2E), U32(10), Bytes(8, 0x11)});
  WriteFile(dir.path() / "shape.swf",
            SwfBuilder().Tag(14, sound).Tag(2, test::RectangleShape(3, 200, 100, {})).End().Fws());
  const std::string movie = (dir.path() / "shape.swf").string();
  std::string out;
  EXPECT_EQ(RunCli("--all --kinds shapes --scale 2.5 " + movie, &out), 0);
  EXPECT_EQ(out, "3.SVG\tsvg\t-\n3.shape.PNG\tpng\t-\nCrack complete!\n");
  EXPECT_EQ(RunCli("--all --json --kinds shapes --scale 2.5 " + movie, &out), 0);
  const nlohmann::json j = nlohmann::json::parse(out);
  ASSERT_EQ(j["items"].size(), 2u);
  EXPECT_EQ(j["items"][0]["width"], 10);  // the bounds'
  EXPECT_EQ(j["items"][1]["width"], 25);  // the picture's
  EXPECT_EQ(RunCli("--kinds shapes,nothing " + movie), 2);
  EXPECT_EQ(RunCli("--all --scale 0 " + movie), 2);
  EXPECT_EQ(RunCli("--all --scale 100 " + movie), 2);
}

TEST(CommandLine, MaxMemoryRefusesTheBitmapThatWouldOverdrawIt) {
  TempDir dir;
  // A 512 × 512 bitmap of 32-bit pixels: a 1 MiB BMP from a few KB of zlib.
  const Bytes pixels(4 * 512 * 512, 0x40);
  const Bytes bitmap = Concat({U16(7), U8(5), U16(512), U16(512), test::ZlibCompress(pixels, 9)});
  WriteFile(dir.path() / "big.swf", SwfBuilder().LongTag(20, bitmap).End().Fws());
  const std::string movie = (dir.path() / "big.swf").string();
  std::string out;
  EXPECT_EQ(RunCli("--json --max-memory 512K " + movie, &out), 0);
  auto j = nlohmann::json::parse(out);
  EXPECT_TRUE(j["items"].empty());
  ASSERT_EQ(j["problems"].size(), 1u);
  EXPECT_EQ(j["problems"][0]["code"], "out-of-memory");
  EXPECT_EQ(RunCli("--json --max-memory 2M " + movie, &out), 0);
  j = nlohmann::json::parse(out);
  EXPECT_EQ(j["items"].size(), 1u);
  EXPECT_TRUE(j["problems"].empty());
  EXPECT_EQ(RunCli("--max-memory lots " + movie), 2);
}

}  // namespace
}  // namespace quarrimo
