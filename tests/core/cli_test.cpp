// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line front end: output names, JSON Lines, saving, exit status.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/batch.h"
#include "cli/listing.h"
#include "cli/movie_scan.h"
#include "extract/item_files.h"
#include "corpus.h"
#include "extract/messages.h"
#include "fat_mount.h"
#include "hostile_support.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "small_filesystem.h"
#include "swf_builder.h"
#include "vector_fixtures.h"
#include "temp_dir.h"
#include "timeline_fixtures.h"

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
      {"text", item(11, 6, ItemKind::kText, [](ItemFacts& f) { f.width = 40, f.height = 9, f.text = "Hello\n世界"; }),
       with({{"kind", "txt"}, {"tag", 11}, {"id", 6}, {"width", 40}, {"height", 9}, {"text", "Hello\n世界"}})},
      {"button state", item(34, 12, ItemKind::kPng, [](ItemFacts& f) {
         f.width = 20, f.height = 10, f.states = std::vector<std::string>{"up", "hit"};
       }),
       with({{"kind", "png"}, {"tag", 34}, {"id", 12}, {"width", 20}, {"height", 10}, {"states", {"up", "hit"}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListedItem listed{.index = 2, .item = c.item, .size = 10, .file = std::nullopt, .note = {}};
    EXPECT_EQ(ItemJson(listed), c.expected);
    EXPECT_EQ(ItemText(listed), std::string("x\t") + (c.expected["kind"].get<std::string>()) + "\t10\n");
  }
}

// A name's bytes escaped only when they are not UTF-8 (JSON's path_bytes),
// and a path as one field of a line (the plain listing, the messages).
TEST(Listing, NamesNoTextCanHoldAreEscaped) {
  const std::pair<std::string, std::optional<std::string>> bytes[] = {
      {"plain.swf", std::nullopt},
      {"影片 ☃.swf", std::nullopt},
      {"a\\b", std::nullopt},
      {"bad\xff\xfe.swf", "bad\\xff\\xfe.swf"},
      {"a\\b\xff", "a\\\\b\\xff"},
      {"\xc0\x80 overlong", "\\xc0\\x80 overlong"},
      {"\xed\xa0\x80 surrogate", "\\xed\\xa0\\x80 surrogate"},
      {"\xf4\x90\x80\x80 past U+10FFFF", "\\xf4\\x90\\x80\\x80 past U+10FFFF"},
      {"cut \xe5\xbd", "cut \\xe5\\xbd"},
      {"\xe5\xbd\xb1 then \x80", "\xe5\xbd\xb1 then \\x80"},
  };
  for (const auto& [name, escaped] : bytes) EXPECT_EQ(EscapedIfNotUtf8(name), escaped) << name;
  const std::pair<std::string, std::string> shown[] = {
      {"out/3.MP3", "out/3.MP3"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"back\\slash", "back\\\\slash"},
      {std::string("bell\x07\x7f", 6), "bell\\x07\\x7f"},
      {"影片\xff", "影片\xff"},
  };
  for (const auto& [path, text] : shown) EXPECT_EQ(ShownPath(path), text) << path;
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

// The problems of the walk and of saving alike: past its code's share a
// problem is only counted, and the JSON tells the count once per code.
TEST(Batch, ProblemsPastTheirCodesShareAreCountedOnce) {
  TempDir dir;
  const fs::path movie = dir.path() / "noisy.swf";
  SwfBuilder builder;
  for (int i = 0; i < 5; ++i) builder.Tag(14, Bytes{3});  // too short to be a sound
  for (std::uint16_t id = 3; id <= 5; ++id) builder.Tag(14, DefineSound(id, 2, Bytes(10, 0xA1)));
  WriteFile(movie, builder.End().Fws());
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  for (const char* name : {"3.MP3", "4.MP3", "5.MP3"}) WriteFile(out / name, Bytes{1});

  BatchOptions options;
  options.json = true;
  options.output_dir = out;
  options.limits.problems_per_code = 2;
  std::ostringstream os;
  EXPECT_EQ(RunBatch({movie}, options, os), 1);
  const auto j = nlohmann::json::parse(os.str());
  std::vector<std::string> codes;
  for (const auto& p : j["problems"]) codes.push_back(p["code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"sound-too-short", "sound-too-short", "problems-folded",
                                             "item-file-exists", "item-file-exists", "problems-folded"}));
  EXPECT_EQ(j["problems"][2]["folded"], "sound-too-short");
  EXPECT_EQ(j["problems"][2]["count"], 3);
  EXPECT_TRUE(j["problems"][2]["tag"].is_null());
  EXPECT_EQ(j["problems"][5]["folded"], "item-file-exists");
  EXPECT_EQ(j["problems"][5]["count"], 1);
  EXPECT_TRUE(j["messages"][0].get<std::string>().starts_with("有 5 项无法读取，已跳过。")) << j["messages"][0];
  EXPECT_EQ(j["items"].size(), 3u);
}

// A file that cannot be written is a problem of its item, with the system's
// reason, in the JSON and the messages alike: where it is the file alone
// (item-write-failed) the other items are still saved; a full disk or a
// read-only file system ends the saving there.
TEST(Batch, SaveFailuresAreProblemsOfTheirItems) {
  struct Case {
    const char* name;
    std::size_t size;  // of the file system
    bool read_only;
    const char* code;
    const char* words;
  };
  const Case cases[] = {
      {"a full disk", 64 * 1024, false, "disk-full", "磁盘已满"},
      {"a read-only file system", 64 * 1024, true, "read-only", "保存位置是只读的"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SmallFilesystem out(c.size, c.read_only);
    if (!out.mounted()) GTEST_SKIP() << out.why_not();
    TempDir dir;
    const fs::path movie = dir.path() / "big.swf";
    WriteFile(movie, SwfBuilder()
                         .LongTag(14, DefineSound(3, 2, Bytes(200'000, 0xA1)))
                         .Tag(14, DefineSound(4, 2, Bytes(10, 0xA2)))
                         .End()
                         .Fws());
    BatchOptions options;
    options.json = true;
    options.output_dir = out.path();
    std::ostringstream os, err;
    EXPECT_EQ(RunBatch({movie}, options, os, err), 1);
    const auto j = nlohmann::json::parse(os.str());
    EXPECT_TRUE(j["ok"]);
    ASSERT_EQ(j["problems"].size(), 1u) << j["problems"].dump();
    const auto& problem = j["problems"][0];
    EXPECT_EQ(problem["code"], c.code);
    EXPECT_EQ(problem["file"], (out.path() / "3.MP3").string());
    EXPECT_EQ(problem["tag"], 14);
    const std::string text = problem["text"];
    EXPECT_TRUE(text.starts_with(c.words)) << text;
    EXPECT_TRUE(text.ends_with(std::string("（") + std::strerror(c.read_only ? EROFS : ENOSPC) + "）")) << text;
    EXPECT_NE(err.str().find(text), std::string::npos) << err.str();
    // Nothing after it is tried, and nothing is left half-written.
    EXPECT_FALSE(j["items"][0].contains("file"));
    EXPECT_FALSE(j["items"][1].contains("file"));
    EXPECT_TRUE(fs::is_empty(out.path()));
  }

  // A file where an embedded movie's folder should be costs that movie's
  // items alone.
  TempDir dir;
  const fs::path movie = dir.path() / "nest.swf";
  const Bytes inner = SwfBuilder().Tag(14, DefineSound(9, 2, Bytes(10, 0xA3))).End().Fws();
  WriteFile(movie, SwfBuilder()
                       .Tag(14, DefineSound(3, 2, Bytes(10, 0xA1)))
                       .LongTag(87, Concat({U16(5), U32(0), inner}))
                       .Tag(14, DefineSound(4, 2, Bytes(10, 0xA2)))
                       .End()
                       .Fws());
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  WriteFile(out / "5", Bytes{1});
  BatchOptions options;
  options.json = true;
  options.all_media = true;
  options.output_dir = out;
  std::ostringstream os;
  EXPECT_EQ(RunBatch({movie}, options, os), 1);
  const auto j = nlohmann::json::parse(os.str());
  ASSERT_EQ(j["problems"].size(), 1u) << j["problems"].dump();
  EXPECT_EQ(j["problems"][0]["code"], "item-write-failed");
  EXPECT_EQ(j["problems"][0]["file"], (out / "5" / "9.MP3").string());
  EXPECT_EQ(j["problems"][0]["tag"], 14);
  std::vector<std::string> saved;
  for (const auto& item : j["items"])
    if (item.contains("file")) saved.push_back(item["line"]);
  EXPECT_EQ(saved, (std::vector<std::string>{"3.MP3", "5.SWF", "4.MP3"}));
}

// The system refusing what making an item takes costs that item alone: a
// picture claiming 8192 × 8192 pixels, with a budget that lets it try, in a
// process whose address space has no room for them. The items around it
// are saved; the picture is a problem of its own.
TEST(Batch, TheSystemRefusingAnItemsMemoryCostsThatItemAlone) {
#ifdef QUARRIMO_TEST_ASAN
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit leaves";
#endif
  TempDir dir;
  const Bytes jpeg = test::EncodeTestJpeg(16, 8);
  Bytes claiming = jpeg;  // the frame header says 8192 × 8192; the scan stays 16 × 8
  std::size_t sof = 2;
  while (claiming[sof + 1] != 0xC0) sof += 2 + (std::size_t{claiming[sof + 2]} << 8 | claiming[sof + 3]);
  claiming[sof + 5] = claiming[sof + 7] = 0x20;
  claiming[sof + 6] = claiming[sof + 8] = 0x00;
  const fs::path movie = dir.path() / "claims.swf";
  WriteFile(movie, SwfBuilder()
                       .LongTag(21, Concat({U16(1), jpeg}))
                       .LongTag(35, Concat({U16(2), U32(static_cast<std::uint32_t>(claiming.size())), claiming,
                                            test::ZlibCompress(Bytes(64, 0x80))}))
                       .Tag(14, DefineSound(3, 2, Bytes(10, 0xA1)))
                       .End()
                       .Fws());
  const fs::path out = dir.path() / "out";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    BatchOptions options;
    options.json = true;
    options.all_media = true;
    options.output_dir = out;
    options.make_threads = 1;
    options.limits.memory = std::uint64_t{64} << 30;
    // Room for what the run needs besides the picture, not for its 256 MiB.
    const rlimit room{test::ProcStatusBytes("VmSize") + (128u << 20), RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &room);
    std::ostringstream os, err;
    const int status = RunBatch({movie}, options, os, err);
    const std::string text = os.str();
    const bool sent = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? status : 99);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto j = nlohmann::json::parse(text);
  EXPECT_TRUE(j["ok"]);
  ASSERT_EQ(j["problems"].size(), 1u) << j["problems"].dump();
  EXPECT_EQ(j["problems"][0]["code"], "out-of-memory");
  EXPECT_EQ(j["problems"][0]["tag"], 35);
  std::vector<std::string> saved;
  for (const auto& item : j["items"])
    if (item.contains("file")) saved.push_back(item["line"]);
  EXPECT_EQ(saved, (std::vector<std::string>{"1a21.JPG", "2a35.JPG", "3.MP3"}));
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

// The command line as a whole process, its standard error read with its
// output.
int RunCliSeeingErrors(const std::string& args, std::string& output) {
  const std::string command = std::string(QUARRIMO_CLI_PATH) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return -1;
  }
  output.clear();
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, FramesAreSavedIntoTheirFolder) {
  TempDir dir;
  WriteFile(dir.path() / "square.swf", test::MovingSquareMovie());
  const std::string movie = (dir.path() / "square.swf").string();
  const fs::path out = dir.path() / "out";
  std::string text;
  ASSERT_EQ(RunCliSeeingErrors("--all --frames 3 -o " + out.string() + " " + movie, text), 0) << text;
  EXPECT_NE(text.find("frames/3.PNG\tpng\t"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(out / "frames" / "1.PNG"));
  const Bytes png = ReadFile(out / "frames" / "3.PNG");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  // --frames alone is full mode's; --kinds frames keeps the frames alone.
  const fs::path only = dir.path() / "only";
  ASSERT_EQ(RunCliSeeingErrors("--frames 1-2 --kinds frames --quality low -o " + only.string() + " " + movie, text), 0)
      << text;
  EXPECT_EQ(text.substr(0, text.find("\nCrack")),
            "frames/1.PNG\tpng\t" + std::to_string(fs::file_size(only / "frames" / "1.PNG")) + "\t" +
                (only / "frames" / "1.PNG").string() + "\nframes/2.PNG\tpng\t" +
                std::to_string(fs::file_size(only / "frames" / "2.PNG")) + "\t" + (only / "frames" / "2.PNG").string());
  // In JSON a frame's tag is its ShowFrame, which defines no character.
  ASSERT_EQ(RunCliSeeingErrors("--json --frames last --kinds frames " + movie, text), 0) << text;
  const nlohmann::json j = nlohmann::json::parse(text);
  ASSERT_EQ(j["items"].size(), 1u);
  EXPECT_EQ(j["items"][0]["line"], "frames/3.PNG");
  EXPECT_EQ(j["items"][0]["tag"], 1);
  EXPECT_FALSE(j["items"][0].contains("id"));
  EXPECT_EQ(j["items"][0]["width"], 100);
  // --frames-svg writes each frame's document beside its picture.
  const fs::path both = dir.path() / "both";
  ASSERT_EQ(RunCliSeeingErrors("--frames 2 --frames-svg --kinds frames -o " + both.string() + " " + movie, text), 0)
      << text;
  EXPECT_NE(text.find("frames/2.SVG\tsvg\t"), std::string::npos) << text;
  const Bytes svg = ReadFile(both / "frames" / "2.SVG");
  EXPECT_EQ(std::string(svg.begin(), svg.begin() + 5), "<?xml");
  EXPECT_TRUE(fs::exists(both / "frames" / "2.PNG"));
  // What the options do not take is refused, saying which option.
  struct Refused {
    const char* args;
    const char* says;
  };
  for (const Refused& r : {Refused{"--frames 0", "--frames"}, Refused{"--frames 3-1", "--frames"},
                           Refused{"--frames first", "--frames"}, Refused{"--transparent", "--transparent"}, Refused{"--frames-svg", "--frames-svg"},
                           Refused{"--frames 1 --quality fast", "--quality"}}) {
    SCOPED_TRACE(r.args);
    EXPECT_EQ(RunCliSeeingErrors(std::string(r.args) + " " + movie, text), 2);
    EXPECT_NE(text.find(r.says), std::string::npos) << text;
  }
}

// Frames made ahead of their saving on several threads (-j with one movie)
// are the frames made in turn, listed alike: a short movie, and a long one
// whose frames all differ and outnumber what the threads make ahead.
TEST(Batch, FramesMadeOnSeveralThreadsAreThoseMadeInTurn) {
  TempDir dir;
  SwfBuilder builder;
  builder.Stage(16, 0, 2000, 0, 2000).Frames(24);
  builder.Tag(2, test::RectangleShape(1, 400, 400, {255, 0, 0})).Tag(2, test::RectangleShape(2, 300, 900, {0, 0, 255}));
  builder.Raw(test::PlaceTag({.depth = 1, .id = 1})).Raw(test::PlaceTag({.depth = 2, .id = 2, .tx = 1000}));
  for (std::int32_t f = 0; f < 24; ++f)
    builder.Raw(test::PlaceTag({.depth = f % 2 == 0 ? std::uint16_t{1} : std::uint16_t{2}, .move = true, .tx = f * 60}))
        .Raw(test::ShowFrameTag());
  const fs::path movie = dir.path() / "frames.swf";
  WriteFile(movie, builder.End().Fws());
  const fs::path long_movie = dir.path() / "long.swf";
  WriteFile(long_movie, test::LongAnimatedMovie(400, 64, 48));
  for (const auto& [path, frames] : {std::pair{movie, 24}, std::pair{long_movie, 400}}) {
    SCOPED_TRACE(path.filename().string());
    std::vector<std::vector<Bytes>> files;
    std::vector<std::string> listings;
    for (const unsigned threads : {1u, 8u}) {
      BatchOptions options;
      options.all_media = true;
      options.frames = FrameRequest{*ParseFrameList("all")};
      options.families = *ParseKinds("frames");
      options.jobs = threads;
      options.json = true;
      options.output_dir = dir.path() / (path.stem().string() + std::to_string(threads));
      std::ostringstream out, err;
      EXPECT_EQ(RunBatch({path}, options, out, err), 0) << err.str();
      auto listing = nlohmann::json::parse(out.str());
      for (auto& item : listing["items"]) item.erase("file");  // in the folder of each run
      listings.push_back(listing.dump());
      files.emplace_back();
      for (int f = 1; f <= frames; ++f)
        files.back().push_back(ReadFile(*options.output_dir / "frames" / (std::to_string(f) + ".PNG")));
    }
    ASSERT_EQ(files[0].size(), static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) EXPECT_EQ(files[0][f], files[1][f]) << f + 1;
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_NE(files[0][0], files[0][1]);
    EXPECT_NE(files[0][frames - 2], files[0][frames - 1]);
  }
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

// ---------------------------------------------------------------------------
// Hostile runs: movies that make enormous output or work, extracting into the
// folder that is searched, links inside -o, names no text can hold. Each row
// gives the run's exit status, the problem codes of each movie's JSON line,
// and what must hold on disk afterwards.

struct RunResult {
  int status = 0;
  std::vector<nlohmann::json> movies;
  std::string err;
};

RunResult RunJson(const std::vector<fs::path>& arguments, BatchOptions options) {
  options.json = true;
  std::ostringstream out, err;
  RunResult run;
  run.status = RunBatch(arguments, options, out, err);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) run.movies.push_back(nlohmann::json::parse(line));
  run.err = err.str();
  return run;
}

std::multiset<std::string> Codes(const nlohmann::json& movie) {
  std::multiset<std::string> codes;
  for (const auto& p : movie["problems"]) codes.insert(p["code"].get<std::string>());
  return codes;
}

// The regular files under `dir` (links not followed), by their path relative
// to it, with their sizes.
std::map<std::string, std::uintmax_t> Files(const fs::path& dir) {
  std::map<std::string, std::uintmax_t> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink()) files[e.path().lexically_relative(dir).string()] = e.file_size();
  return files;
}

// `count` 32-bit bitmaps of 512 × 512 pixels: a BMP of 1 MiB each from a
// kilobyte of zlib.
Bytes BitmapsMovie(int count) {
  const Bytes data = test::ZlibCompress(Bytes(4 * 512 * 512, 0x40), 9);
  SwfBuilder movie;
  for (int i = 1; i <= count; ++i)
    movie.LongTag(20, Concat({U16(static_cast<std::uint16_t>(i)), U8(5), U16(512), U16(512), data}));
  return movie.End().Fws();
}

// A DefineBitsLossless(2) of `side` × `side` zero pixels, its zlib data cut
// by `cut` bytes.
Bytes ZeroBitmapTag(std::uint16_t code, std::uint16_t id, std::uint16_t side, std::size_t cut = 0) {
  Bytes data = test::ZlibZeros(std::size_t{4} * side * side);
  data.resize(data.size() - cut);
  return test::TagBytes(code, Concat({U16(id), U8(5), U16(side), U16(side), data}), true);
}

// The bytes a path_bytes or file_bytes value names: \xHH and \\ undone.
std::string Unescaped(const std::string& escaped) {
  std::string bytes;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == 'x' && i + 3 < escaped.size()) {
      bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else {
      bytes += escaped[i];
    }
  }
  return bytes;
}

std::multiset<std::string> TimesOver(int n, const std::string& code) {
  std::multiset<std::string> codes;
  for (int i = 0; i < n; ++i) codes.insert(code);
  return codes;
}

struct HostileRun {
  std::string name;
  // Makes the inputs under `dir` and sets the options; returns the arguments.
  std::function<std::vector<fs::path>(const fs::path& dir, BatchOptions& options)> setup;
  int status;
  std::vector<std::multiset<std::string>> problems;  // each movie's problem codes, in order
  std::function<void(const fs::path& dir, const RunResult& run)> check = nullptr;
  int times = 1;              // the same run made this often; the last one is checked
  const char* needs = nullptr;  // a reproducer the row runs on, passed over where it is missing
};

std::vector<HostileRun> HostileRuns() {
  constexpr std::uint64_t kMiB = 1 << 20;
  std::vector<HostileRun> rows;
  // Files far larger than the movie: saving stops at the first item that
  // would pass the cap, and every item is still listed.
  rows.push_back({"ten 1 MiB bitmaps within --max-output 5M",
                  [](const fs::path& dir, BatchOptions& o) {
                    WriteFile(dir / "m.swf", BitmapsMovie(10));
                    o.output_dir = dir / "out";
                    o.limits.output_bytes = 5 * kMiB;
                    return std::vector<fs::path>{dir / "m.swf"};
                  },
                  1,
                  {{"output-limit-reached"}},
                  [](const fs::path& dir, const RunResult& run) {
                    EXPECT_EQ(Files(dir / "out").size(), 4u);
                    EXPECT_EQ(run.movies[0]["items"].size(), 10u);
                    EXPECT_FALSE(run.movies[0]["items"][4].contains("file"));
                  }});
  rows.push_back({"ten 1 MiB bitmaps past 64 times the movie's size, at least 3 MiB",
                  [](const fs::path& dir, BatchOptions& o) {
                    WriteFile(dir / "m.swf", BitmapsMovie(10));
                    EXPECT_LT(64 * fs::file_size(dir / "m.swf"), 3 * kMiB);
                    o.output_dir = dir / "out";
                    o.limits.output_floor = 3 * kMiB;
                    return std::vector<fs::path>{dir / "m.swf"};
                  },
                  1,
                  {{"output-limit-reached"}},
                  [](const fs::path& dir, const RunResult&) { EXPECT_EQ(Files(dir / "out").size(), 2u); }});
  rows.push_back({"38 KB of shared JPEG tables and 10,000 pictures within --max-output 64M",
                  [](const fs::path& dir, BatchOptions& o) {
                    o.output_dir = dir / "out";
                    o.limits.output_bytes = 64 * kMiB;
                    return std::vector<fs::path>{test::Reproducer("output-amplified-jpegtables-38k.swf")};
                  },
                  1,
                  {{"output-limit-reached"}},
                  [](const fs::path& dir, const RunResult& run) {
                    std::uintmax_t total = 0;
                    for (const auto& [name, size] : Files(dir / "out")) total += size;
                    EXPECT_LE(total, 64 * kMiB);
                    EXPECT_EQ(Files(dir / "out").size(), 3u);
                    EXPECT_EQ(run.movies[0]["items"].size(), 10000u);
                  },
                  1, "output-amplified-jpegtables-38k.swf"});
  // Work far beyond the movie: the item is left out past its processor time.
  rows.push_back({"twenty 22000² bitmaps listed within 50 ms each",
                  [](const fs::path&, BatchOptions& o) {
                    o.limits.item_check_ms = 50;
                    return std::vector<fs::path>{test::Reproducer("listing-slow-lossless-22000sq-x20.swf")};
                  },
                  0,
                  {TimesOver(20, "item-too-slow")},
                  [](const fs::path&, const RunResult& run) { EXPECT_TRUE(run.movies[0]["items"].empty()); },
                  1, "listing-slow-lossless-22000sq-x20.swf"});
  rows.push_back({"a 4096² bitmap checked within 1 ms, a sound after it",
                  [](const fs::path& dir, BatchOptions& o) {
                    WriteFile(dir / "m.swf",
                              SwfBuilder().Raw(ZeroBitmapTag(20, 7, 4096)).Tag(14, DefineSound(3, 2, Bytes(10, 1))).End().Cws());
                    o.limits.item_check_ms = 1;
                    return std::vector<fs::path>{dir / "m.swf"};
                  },
                  0,
                  {{"item-too-slow"}},
                  [](const fs::path&, const RunResult& run) {
                    EXPECT_EQ(run.movies[0]["problems"][0]["tag"], 20);
                    ASSERT_EQ(run.movies[0]["items"].size(), 1u);
                    EXPECT_EQ(run.movies[0]["items"][0]["line"], "3.MP3");
                  }});
  rows.push_back({"a cut 4096² bitmap with alpha made within 1 ms as it is saved",
                  [](const fs::path& dir, BatchOptions& o) {
                    WriteFile(dir / "m.swf", SwfBuilder()
                                                 .Raw(ZeroBitmapTag(36, 7, 4096, 64))
                                                 .Tag(14, DefineSound(3, 2, Bytes(10, 1)))
                                                 .End()
                                                 .Fws());
                    o.all_media = true;
                    o.output_dir = dir / "out";
                    o.limits.item_making_ms = 1;
                    return std::vector<fs::path>{dir / "m.swf"};
                  },
                  1,
                  {{"item-too-slow"}},
                  [](const fs::path& dir, const RunResult& run) {
                    EXPECT_EQ(run.movies[0]["problems"][0]["tag"], 36);
                    EXPECT_EQ(Files(dir / "out"), (std::map<std::string, std::uintmax_t>{{"3.MP3", 8}}));
                  }});
  // Extracting into the folder that is searched finds the same movies every
  // time: the saved movies are on the folder's record, and -o inside the
  // folder is not searched.
  for (const bool inside : {false, true}) {
    rows.push_back({inside ? "-o inside the folder searched, twice" : "-o the folder searched, three times",
                    [inside](const fs::path& dir, BatchOptions& o) {
                      if (!fs::exists(dir / "I" / "fan.swf")) WriteFile(dir / "I" / "fan.swf", test::FanOutMovie(3, 3));
                      o.all_media = true;
                      o.existing = ExistingFile::kSkip;
                      o.output_dir = inside ? dir / "I" / "out" : dir / "I";
                      return std::vector<fs::path>{dir / "I"};
                    },
                    0,
                    {{}},
                    [inside](const fs::path& dir, const RunResult& run) {
                      const auto files = Files(dir / "I");
                      // The movie, its 39 embedded movies and their record.
                      EXPECT_EQ(files.size(), 41u);
                      const fs::path record = dir / "I" / (inside ? "out/fan" : "fan") / kSavedMoviesRecord;
                      EXPECT_EQ(SavedMovies(record.parent_path(), Limits{}.saved_movies_record_bytes).size(), 39u);
                      EXPECT_EQ(run.movies[0]["items"].size(), 39u);
                    },
                    inside ? 2 : 3});
  }
  // A link inside -o never takes a file out of it, --force or not.
  rows.push_back({"a link in place of the movie's folder under -o, with --force",
                  [](const fs::path& dir, BatchOptions& o) {
                    WriteFile(dir / "in" / "m.swf", SoundMovie());
                    fs::create_directories(dir / "elsewhere");
                    fs::create_directories(dir / "out");
                    fs::create_symlink(dir / "elsewhere", dir / "out" / "m");
                    o.output_dir = dir / "out";
                    o.existing = ExistingFile::kReplace;
                    return std::vector<fs::path>{dir / "in"};
                  },
                  1,
                  {{"folder-is-link"}},
                  [](const fs::path& dir, const RunResult& run) {
                    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
                    EXPECT_EQ(run.movies[0]["problems"][0]["file"], (dir / "out" / "m").string());
                  }});
  rows.push_back({"a link in place of an embedded movie's folder",
                  [](const fs::path& dir, BatchOptions& o) {
                    const Bytes inner = SwfBuilder().Tag(14, DefineSound(3, 2, Bytes(10, 0xA1))).End().Cws();
                    WriteFile(dir / "m.swf", SwfBuilder()
                                                 .Tag(14, DefineSound(3, 2, Bytes(10, 0xA2)))
                                                 .LongTag(87, Concat({U16(5), U32(0), inner}))
                                                 .End()
                                                 .Fws());
                    fs::create_directories(dir / "elsewhere");
                    fs::create_directories(dir / "out");
                    fs::create_symlink(dir / "elsewhere", dir / "out" / "5");
                    o.all_media = true;
                    o.output_dir = dir / "out";
                    return std::vector<fs::path>{dir / "m.swf"};
                  },
                  1,
                  {{"folder-is-link"}},
                  [](const fs::path& dir, const RunResult&) {
                    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
                    const auto files = Files(dir / "out");
                    EXPECT_EQ(files.count("3.MP3"), 1u);
                    EXPECT_EQ(files.count("5.SWF"), 1u);
                  }});
  // Names that are not UTF-8 name their files in the JSON all the same.
  rows.push_back({"two movies whose names differ in bytes that are not UTF-8",
                  [](const fs::path& dir, BatchOptions& o) {
                    WriteFile(dir / "in" / "bad\xff\xfe.swf", SoundMovie());
                    WriteFile(dir / "in" / "bad\xff\xfd.swf", SoundMovie());
                    o.output_dir = dir / "out";
                    return std::vector<fs::path>{dir / "in"};
                  },
                  0,
                  {{}, {}},
                  [](const fs::path&, const RunResult& run) {
                    ASSERT_EQ(run.movies.size(), 2u);
                    std::set<std::string> movies, files;
                    for (const auto& movie : run.movies) {
                      ASSERT_TRUE(movie.contains("path_bytes"));
                      const std::string path = Unescaped(movie["path_bytes"].get<std::string>());
                      EXPECT_TRUE(fs::is_regular_file(path)) << movie["path_bytes"];
                      movies.insert(path);
                      for (const auto& item : movie["items"]) {
                        if (!item.contains("file")) continue;
                        ASSERT_TRUE(item.contains("file_bytes"));
                        const std::string file = Unescaped(item["file_bytes"].get<std::string>());
                        EXPECT_TRUE(fs::is_regular_file(file)) << item["file_bytes"];
                        files.insert(file);
                      }
                    }
                    EXPECT_EQ(movies.size(), 2u);
                    EXPECT_EQ(files.size(), 6u);
                  }});
  return rows;
}

TEST(Batch, HostileRuns) {
  for (const HostileRun& row : HostileRuns()) {
    SCOPED_TRACE(row.name);
    if (row.needs && !fs::exists(test::Reproducer(row.needs))) {
      std::cout << "[ passed over ] " << row.name << ": no " << test::Reproducer(row.needs) << '\n';
      continue;
    }
    TempDir dir;
    RunResult run;
    for (int time = 0; time < row.times; ++time) {
      BatchOptions options;
      const std::vector<fs::path> arguments = row.setup(dir.path(), options);
      run = RunJson(arguments, options);
    }
    EXPECT_EQ(run.status, row.status) << run.err;
    ASSERT_EQ(run.movies.size(), row.problems.size()) << run.err;
    for (std::size_t i = 0; i < row.problems.size(); ++i) EXPECT_EQ(Codes(run.movies[i]), row.problems[i]) << i;
    if (row.check) row.check(dir.path(), run);
  }
}

// The plain listing writes a path so that it stays one field of one line:
// a tab, a line end and a backslash escaped (\t, \n, \\).
TEST(Batch, PlainListingEscapesWhatWouldSplitItsLines) {
  TempDir dir;
  WriteFile(dir.path() / "tune.swf", SoundMovie());
  const fs::path out = dir.path() / "out\tx\ny\\z";
  BatchOptions options;
  options.output_dir = out;
  std::ostringstream listing;
  EXPECT_EQ(RunBatch({dir.path() / "tune.swf"}, options, listing), 0);
  const std::string shown = dir.path().string() + "/out\\tx\\ny\\\\z";
  EXPECT_EQ(listing.str(), "9\t-\t0\t(not saved: unknown format)\n3.MP3\tMP3\t15\t" + shown +
                               "/3.MP3\n3.MP3\tMP3\t25\t" + shown + "/3-2.MP3\n4.WAV\tWAV\t35\t" + shown +
                               "/4.WAV\nCrack complete!\n");
  EXPECT_TRUE(fs::exists(out / "4.WAV"));
}

// On FAT a run killed while it saves leaves no part of a file under its
// name, so the next run with --skip-existing keeps only complete files and
// saves the rest; the killed run's temporaries are gone after it.
TEST(CommandLine, AnInterruptedRunOnFatIsResumedWithCompleteFiles) {
  std::string why;
  const std::unique_ptr<test::FatMount> fat = test::FatMount::Mount(test::FatMount::Driver::kFuse, why);
  if (!fat) GTEST_SKIP() << "fusefat: " << why;
  TempDir dir;
  // Two bitmaps whose BMP takes 256 KiB, then four of 1 MiB.
  SwfBuilder builder;
  std::map<std::string, std::uintmax_t> whole;
  for (std::uint16_t id = 1; id <= 6; ++id) {
    const std::uint16_t side = id <= 2 ? 256 : 512;
    builder.LongTag(20, Concat({U16(id), U8(5), U16(side), U16(side),
                                test::ZlibCompress(Bytes(std::size_t{4} * side * side, 0x40), 9)}));
    whole[std::to_string(id) + ".BMP"] = 54 + std::uintmax_t{4} * side * side;
  }
  const fs::path movie = dir.path() / "m.swf";
  WriteFile(movie, builder.End().Fws());
  const fs::path out = fat->path() / "out";
  // A limit of 600 KiB a file kills the run as it writes the third bitmap.
  const std::string killed = "ulimit -f 600; exec " + std::string(QUARRIMO_CLI_PATH) + " -o '" + out.string() +
                             "' '" + movie.string() + "' >/dev/null 2>&1";
  EXPECT_NE(std::system(("bash -c \"" + killed + "\"").c_str()), 0);
  const auto cut = Files(out);
  std::size_t complete = 0;
  for (const auto& [name, size] : cut) {
    if (name.starts_with(".")) {
      EXPECT_TRUE(name.ends_with(kTemporarySuffix)) << name;
    } else {
      EXPECT_EQ(size, whole.at(name)) << name;
      ++complete;
    }
  }
  EXPECT_EQ(complete, 2u);
  EXPECT_EQ(RunCli("--skip-existing -o '" + out.string() + "' '" + movie.string() + "'"), 0);
  EXPECT_EQ(Files(out), whole);
}

}  // namespace
}  // namespace quarrimo
