// SPDX-License-Identifier: GPL-3.0-or-later
// The words for each problem: what the window's boxes and the command line
// show, and how the problems of one open become messages.

#include <gtest/gtest.h>

#include "extract/messages.h"

namespace quarrimo {
namespace {

// Builds a problem pinned to a tag and offset. The tests feed hand-made problems like this to
// ProblemText, which words one problem, or to MessagesFor, which turns a list into messages, and
// mostly compare whole strings, so a change of wording has to be made here too. The character
// stays optional because it changes the sentence: a cut-off tag 35 without an id reads "一张图片",
// while a picture with id 3 reads "图片 3".
Problem At(ProblemCode code, std::uint16_t tag, std::uint64_t offset, ProblemFigures figures = {},
           std::optional<std::uint16_t> character = std::nullopt, std::string detail = {}) {
  Problem p(code, figures, std::move(detail));
  // Zero is an ordinary value for both: the table expects "标签 0" and "偏移 0" to be printed, not
  // left out.
  p.AtTag(tag).AtOffset(offset);
  p.character = character;
  return p;
}

// Builds a problem with no tag and no character, mostly one of the whole movie or file. The
// difference shows in the text: kUnexpected made by At prints tag, offset and detail in its
// parentheses, and made here prints the detail alone.
Problem Of(ProblemCode code, ProblemFigures figures = {}, std::string detail = {},
           std::optional<std::uint64_t> offset = std::nullopt) {
  Problem p(code, figures, std::move(detail));
  // An offset can stand without a tag. kMovieBrokenOff with 20 has to say "在偏移 20 处中断"; the other
  // callers leave the optional empty and their texts mention no offset.
  p.offset = offset;
  return p;
}

// The count of problems of `code` that were not kept one by one.
Problem Folded(ProblemCode code, std::uint64_t count, std::uint64_t kept) {
  // `count` leaves out the kept ones, so 99000 with 1000 kept stands for 100000 problems in all.
  // The text prints both numbers, and MessagesFor adds the count to those kept.
  Problem p(LimitCode::kProblemsFolded, {.most = kept, .count = count});
  // The problem's own code is kProblemsFolded; this field carries the code that was counted. The
  // text prints its name, such as tag-truncated, and MessagesFor uses it to put the count with the
  // kept problems of the same kind.
  p.folded = code;
  return p;
}

// Builds a problem of writing a file: it is located by the path, quoted in the text, instead of by
// tag and offset. The reason becomes the detail and appears word for word in the parentheses.
Problem Saving(ProblemCode code, std::string file, std::string reason) {
  Problem p(code, {}, std::move(reason));
  p.file = std::move(file);
  return p;
}

// The system's own texts stay word for word; the texts of problems found in
// a movie lead with what the user lost and end with the detail.
TEST(Messages, EachProblemInTheUsersWords) {
  // Sizes in MiB are rounded up in the texts: 54 + 8192 × 4096 × 4 bytes is 128 MiB and 54 bytes
  // and reads "129 MiB", and 4294967040 bytes, 256 short of 4 GiB, reads "4096 MiB".
  constexpr std::uint64_t kMiB = 1 << 20;
  // Each row pairs a problem with its complete text under the default Reasons. Some codes appear
  // more than once because the tag picks the noun: kTagTruncated is a picture for tag 35 and a
  // sound stream for tag 19, and kSoundUndecodable is a sound for tag 14 but a sprite's stream for
  // tag 45. kItemTooSlow takes milliseconds and prints seconds, so 2000 gives "2" and 1500 gives
  // "1.5". A new wording that depends on the tag needs a row for each tag it distinguishes.
  const std::pair<Problem, std::string> cases[] = {
      {Of(SystemCode::kFileUnreadable), "文件访问错误"},
      {Of(ReadCode::kNotSwf), "这个文件不是SWF文件"},
      {Of(ReadCode::kVersionUnsupported, {.version = 4}),
       "这个FLASH文件版本还不被支持.你可以把他发给我让我来为你解析(support@quarrimo.example)或等待新版本."},
      {Of(ReadCode::kCompressedBodyDamaged, {}, "zlib: incorrect data check"),
       "这个SWF文件的压缩数据已损坏，已列出损坏处之前找到的资源（zlib: incorrect data check）。"},
      {Of(ReadCode::kMovieBrokenOff, {}, {}, 20),
       "这个SWF文件不完整，已列出损坏处之前找到的资源（在偏移 20 处中断，没有结束标签）。"},
      {At(ReadCode::kTagPastEnd, 2, 32, {.length = 65314}),
       "这个SWF文件不完整，已列出损坏处之前找到的资源（标签 2，偏移 32：长度 65314 超出文件末尾）。"},
      {At(ReadCode::kTagTruncated, 35, 34, {.offset = 4, .needed = 4, .available = 2}),
       "一张图片的数据不完整，已跳过（标签 35，偏移 34：在偏移 4 处需要 4 字节，只剩 2 字节）"},
      {At(MediaCode::kJpegNoScan, 21, 34, {}, 3), "图片 3 无法解码，已跳过（标签 21，偏移 34：JPEG 数据中找不到 SOS 标记）"},
      {At(MediaCode::kJpegNoImageStart, 21, 34, {}, 3),
       "图片 3 无法解码，已跳过（标签 21，偏移 34：JPEG 数据中 SOS 标记之前没有 SOI 标记）"},
      {At(MediaCode::kJpegNoScanForTables, 8, 41, {}, 5),
       "图片 5 无法解码，已跳过（标签 8，偏移 41：DefineBits 图像中找不到 SOS 标记，无法插入 JPEGTables 的表）"},
      {At(MediaCode::kJpegRejected, 21, 34, {.message_number = 41}, 3), "图片 3 无法解码，已跳过（标签 21，偏移 34：JPEG error #41）"},
      {At(MediaCode::kBitmapTooLarge, 20, 34, {.width = 65535, .height = 65535, .size = 17179344954}, 7),
       "位图 7 太大，无法存成 BMP 文件，已跳过（标签 20，偏移 34：65535×65535 的 BMP 文件需要 17179344954 字节，"
       "超出 BMP 格式 4 GB 的上限）"},
      {At(MediaCode::kBitmapUnbacked, 20, 21,
          {.needed = 4294836224, .width = 32768, .height = 32767, .compressed = 8163, .most = 8425240,
           .allowance = 64 * kMiB},
          7),
       "位图 7 的数据远少于它声称的大小，已跳过（标签 20，偏移 21：声称 32768×32767，需要 4294836224 字节，"
       "而 8163 字节压缩数据最多只能解压出 8425240 字节；补零的部分超出了每部影片 64 MiB 的余量）"},
      {At(MediaCode::kBitmapDataCorrupt, 36, 34, {}, 9, "invalid stored block lengths"),
       "位图 9 的数据已损坏，已跳过（标签 36，偏移 34：invalid stored block lengths）"},
      {At(MediaCode::kBitmapEmpty, 20, 34, {.width = 0, .height = 2}, 5),
       "位图 5 没有像素，已跳过（标签 20，偏移 34：宽 0，高 2）"},
      {At(MediaCode::kBitmapFormatUnknown, 36, 34, {.kind = 4}, 5),
       "位图 5 的格式无法识别，已跳过（标签 36，偏移 34：格式 4）"},
      {At(MediaCode::kPictureUndecodable, 21, 34, {}, 8, "PNG: IHDR: CRC error"),
       "图片 8 无法解码，已跳过（标签 21，偏移 34：PNG: IHDR: CRC error）"},
      {At(ReadCode::kSoundTooShort, 14, 34, {.needed = 7, .available = 6}, 4),
       "声音 4 的数据不完整，已跳过（标签 14，偏移 34：声音定义只有 6 字节，至少需要 7 字节）"},
      {At(ReadCode::kTagTruncated, 19, 50, {.offset = 0, .needed = 2, .available = 1}),
       "声音流的数据不完整，已跳过（标签 19，偏移 50：在偏移 0 处需要 2 字节，只剩 1 字节）"},
      {At(LimitCode::kOutOfMemory, 20, 34, {.needed = 54 + 8192ull * 4096 * 4, .available = 64 * kMiB}, 7),
       "内存不足，无法读取位图 7，已跳过（标签 20，偏移 34：需要 129 MiB，只剩 64 MiB 可用）"},
      {At(SystemCode::kUnexpected, 0, 90, {}, std::nullopt, "std::bad_alloc"),
       "一个标签无法读取，已跳过（标签 0，偏移 90：std::bad_alloc）"},
      {Of(SystemCode::kUnexpected, {}, "std::bad_alloc"), "一个标签无法读取，已跳过（std::bad_alloc）"},
      // Full mode's own.
      {At(MediaCode::kSoundUndecodable, 14, 40, {}, 6, "Invalid data found when processing input"),
       "声音 6 无法解码，已跳过（标签 14，偏移 40：Invalid data found when processing input）"},
      {At(MediaCode::kSoundShort, 14, 40, {.stated = 1000, .held = 250}, 6),
       "声音 6 的数据比声明的短，已按数据保存（标签 14，偏移 40：声明有 1000 个样本，数据只有 250 个）"},
      {At(MediaCode::kSoundUndecodable, 45, 60, {}, 12, "bad header"),
       "影片剪辑 12 的声音流无法解码，已跳过（标签 45，偏移 60：bad header）"},
      {At(MediaCode::kAlphaPlaneDamaged, 35, 34, {.needed = 4096, .available = 100}, 3, "invalid distance too far back"),
       "图片 3 的透明度数据已损坏，已跳过带透明度的图片，JPEG 图片保留（标签 35，偏移 34：只解压出 100 字节，"
       "图片需要 4096 字节：invalid distance too far back）"},
      {At(MediaCode::kPictureTooLarge, 35, 34, {.width = 20000, .height = 20000, .most = 100000000}, 3),
       "图片 3 太大，无法解码，已跳过带透明度的图片，JPEG 图片保留（标签 35，偏移 34：20000×20000 像素，"
       "超出可解码的 100000000 像素）"},
      {At(MediaCode::kVideoCodecUnknown, 60, 34, {.codec = 9}, 5),
       "视频 5 的编码无法识别，已跳过（标签 60，偏移 34：编码 9）"},
      {At(MediaCode::kVideoUndecodable, 60, 34, {.frame = 3}, 5, "Invalid data found when processing input"),
       "视频 5 无法解码，已跳过（标签 60，偏移 34：第 3 帧：Invalid data found when processing input）"},
      {At(MediaCode::kVideoFrameTooLarge, 60, 34, {.size = 16777300, .most = 16777214, .frame = 2}, 5),
       "视频 5 有一帧太大，无法存成 FLV 文件，已跳过（标签 60，偏移 34：第 2 帧有 16777300 字节，FLV 的一帧最多 16777214 字节）"},
      {At(ReadCode::kSpriteBrokenOff, 39, 20, {}, 3),
       "影片剪辑 3 不完整，已列出之前找到的资源，其余部分已跳过（标签 39，偏移 20：其中的标签超出了它的末尾，或缺少结束标签）"},
      {At(ReadCode::kRecordUnknown, 32, 40, {.offset = 25, .kind = 7}, 4),
       "形状 4 无法读取，已跳过（标签 32，偏移 40：在偏移 25 处遇到格式中没有的记录类型 7）"},
      {At(LimitCode::kNestedTooDeep, 87, 20, {.depth = 8}, 2),
       "数据 2 嵌套太深，未再深入（标签 87，偏移 20：超过 8 层）"},
      {At(MediaCode::kVideoFramesDamaged, 60, 34, {.held = 139, .frame = 57, .count = 2}, 5, "57, 90"),
       "视频 5 有 2 帧无法解码，其余各帧已保存（标签 60，偏移 34：共 139 帧，第 57, 90 帧损坏）"},
      // Drawing the vector items.
      {At(MediaCode::kPaintedTooLarge, 2, 40, {.width = 65535, .height = 65535, .most = 67108864}, 3),
       "形状 3 太大，无法画成图片，已跳过图片，SVG 保留（标签 2，偏移 40：宽 65535，高 65535，最多 67108864 像素）"},
      {At(MediaCode::kShapeTooComplex, 32, 40, {.most = 2097152, .count = 10000000}, 3),
       "形状 3 的边太多，无法绘制，已跳过（标签 32，偏移 40：10000000 条边，最多 2097152 条）"},
      {At(MediaCode::kShapeNotClosed, 2, 40, {.count = 2}, 3),
       "形状 3 有不闭合的轮廓，已用直线闭合（标签 2，偏移 40：2 个轮廓）"},
      {At(MediaCode::kStyleIndexPastTable, 2, 40, {.count = 4}, 3),
       "形状 3 引用了不存在的样式，这些边按无样式绘制（标签 2，偏移 40：4 条边）"},
      {At(MediaCode::kGradientRecords, 46, 40, {.count = 0}, 4), "变形形状 4 有一个 0 种颜色的渐变，已按黑色绘制（标签 46，偏移 40）"},
      {At(MediaCode::kBitmapFillMissing, 2, 40, {.named = 9}, 3), "形状 3 的位图填充找不到位图 9，已按红色绘制（标签 2，偏移 40）"},
      {At(MediaCode::kFontDataUnknown, 91, 40, {}, 5), "字体 5 的字体数据无法识别，已列出，未保存（标签 91，偏移 40）"},
      // The main timeline's frames.
      {At(MediaCode::kFramesTooLarge, 1, 0, {.width = 8192, .height = 8192, .most = 34359738368, .count = 16000}),
       "要画的 16000 帧太大，一帧也没有画，可以用 --frames 只取其中一部分（标签 1，偏移 0：每帧 8192×8192 像素，共 "
       "16000 帧，最多 34359738368 像素）"},
      {At(MediaCode::kFrameCharacterMissing, 1, 300, {.frame = 3, .named = 77}, 0),
       "第 3 帧放置的 77 不存在，未画出（标签 1，偏移 300）"},
      {At(MediaCode::kSpriteJumpsEndless, 39, 120, {.most = 64}, 12),
       "影片剪辑 12 的跳转没有尽头，停在最后一次跳转处（标签 39，偏移 120：每帧最多跳转 64 次）"},
      {At(MediaCode::kMaskBelowItself, 26, 80, {.most = 4, .depth = 9}),
       "深度 9 的遮罩所遮的范围在它自己之下，它什么也不遮（标签 26，偏移 80：遮到深度 4）"},
      {At(MediaCode::kFrameTooFull, 26, 80, {.most = 65536}),
       "一帧中的对象太多，超出的对象已跳过（标签 26，偏移 80：最多 65536 个）"},
      // Limits of the whole movie.
      {Of(LimitCode::kMovieTooLarge, {.needed = 4294967040, .most = 64 * kMiB}),
       "这个SWF文件需要 4096 MiB，超出每部影片 64 MiB 的内存上限，未打开"},
      {Of(LimitCode::kMemoryBudgetSpent, {.needed = 2048, .most = 16 * kMiB}),
       "这部影片用完了 16 MiB 的内存上限，已列出之前找到的资源，其余部分已跳过"},
      {Of(LimitCode::kTooManyItems, {.most = 1000000}),
       "这部影片的资源超过 1000000 项的上限，已列出前 1000000 项，其余部分已跳过"},
      {Of(LimitCode::kTooManyEmbeddedMovies, {.most = 10000}),
       "这部影片嵌入的影片超过 10000 部的上限，已列出之前找到的资源，其余部分已跳过"},
      {Of(LimitCode::kTooManyProblems, {.most = 100000}),
       "这部影片的问题超过 100000 个的上限，已列出之前找到的资源，其余部分已跳过"},
      {Folded(ReadCode::kTagTruncated, 99000, 1000),
       "另有 99000 个 tag-truncated 问题未逐一列出（每种问题只列出前 1000 个）"},
      {Of(LimitCode::kOutOfMemory), "内存不足，这部影片无法处理完，已跳过（系统无法再分配内存）"},
      {At(LimitCode::kItemTooSlow, 20, 13, {.most = 2000}, 7),
       "位图 7 处理太久，已跳过（标签 20，偏移 13：超出每项 2 秒处理器时间的上限）"},
      {At(LimitCode::kItemTooSlow, 36, 13, {.most = 1500}, 7),
       "位图 7 处理太久，已跳过（标签 36，偏移 13：超出每项 1.5 秒处理器时间的上限）"},
      {Of(LimitCode::kOutputLimitReached, {.needed = 67110788, .most = 64 * kMiB}),
       "这部影片的文件将超过 64 MiB 的上限，已保存之前的资源，其余的未保存"},
      // Saving.
      {Saving(SaveCode::kItemWriteFailed, "out/5.WAV", "Permission denied"),
       "\"out/5.WAV\" 无法保存，已跳过（Permission denied）"},
      {Saving(SaveCode::kDiskFull, "out/5.WAV", "No space left on device"),
       "磁盘已满，\"out/5.WAV\" 及其后的项目未保存（No space left on device）"},
      {Saving(SaveCode::kReadOnly, "out/5.WAV", "Read-only file system"),
       "保存位置是只读的，\"out/5.WAV\" 及其后的项目未保存（Read-only file system）"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the code's name helps find the
  // failing row among the texts.
  for (const auto& [problem, text] : cases) EXPECT_EQ(ProblemText(problem), text) << ProblemCodeName(problem.code);
}

// The command line names its options where they help: the memory limit, and
// what to do with an existing file.
TEST(Messages, TheCommandLineNamesItsOptions) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // The same figures as in the table, so the two expected texts differ just by the option in
  // parentheses. `needed` is set but not printed; the text gives the limit alone.
  const Problem spent = Of(LimitCode::kMemoryBudgetSpent, {.needed = 2048, .most = 16 * kMiB});
  EXPECT_EQ(ProblemText(spent, Reasons::kShown),
            "这部影片用完了 16 MiB 的内存上限（--max-memory），已列出之前找到的资源，其余部分已跳过");
  // 128 MiB exactly stays 128, since rounding up adds nothing to a whole number of MiB.
  const Problem large = Of(LimitCode::kMovieTooLarge, {.needed = 128 * kMiB, .most = 64 * kMiB});
  EXPECT_EQ(ProblemText(large, Reasons::kShown),
            "这个SWF文件需要 128 MiB，超出每部影片 64 MiB 的内存上限（--max-memory），未打开");
  // No detail is given, so what Reasons::kShown adds to the text below is the advice about
  // options, not a system's reason.
  Problem exists = Of(SaveCode::kItemFileExists);
  exists.file = "out/3.MP3";
  // Without Reasons::kShown the options stay out, as they mean nothing to a user of the window.
  EXPECT_EQ(ProblemText(exists), "\"out/3.MP3\" 已存在，未保存");
  EXPECT_EQ(ProblemText(exists, Reasons::kShown),
            "\"out/3.MP3\" 已存在，未保存（覆盖请用 --force，跳过请用 --skip-existing）");
  // The output limit has an option of its own, --max-output, although its figure here equals the
  // memory limit above. The 67110788 bytes needed are 1924 over 64 MiB and are not printed.
  const Problem output = Of(LimitCode::kOutputLimitReached, {.needed = 67110788, .most = 64 * kMiB});
  EXPECT_EQ(ProblemText(output, Reasons::kShown),
            "这部影片的文件将超过 64 MiB 的上限（--max-output），已保存之前的资源，其余的未保存");
  Problem link = Of(SaveCode::kFolderIsLink);
  link.file = "out/m";
  EXPECT_EQ(ProblemText(link), "\"out/m\" 是一个链接，没有保存到其中");
  // A limit of the whole movie is a message of its own, not a skipped tag.
  EXPECT_EQ(MessagesFor(std::vector<Problem>{spent}), (std::vector<UserMessage>{{ProblemText(spent), ""}}));
}

// The command line says why a file could not be read; the window's box keeps
// its words, and nothing else changes.
TEST(Messages, TheSystemsReasonFollowsTheUnreadableFileOnlyWhereItIsShown) {
  // The detail holds the system's reason. For this code it is printed on request, whereas other
  // codes in the table print theirs by default.
  const Problem unreadable = Of(SystemCode::kFileUnreadable, {}, "Permission denied");
  EXPECT_EQ(ProblemText(unreadable), "文件访问错误");
  EXPECT_EQ(ProblemText(unreadable, Reasons::kShown), "文件访问错误（Permission denied）");
  // MessagesFor has to hand its Reasons on to the text; if it dropped them, the command line would
  // lose the reason here.
  EXPECT_EQ(MessagesFor(std::vector<Problem>{unreadable}, Reasons::kShown),
            (std::vector<UserMessage>{{"文件访问错误（Permission denied）", ""}}));
  // With no detail there must be no empty pair of parentheses, even when reasons are asked for.
  EXPECT_EQ(ProblemText(Of(SystemCode::kFileUnreadable), Reasons::kShown), "文件访问错误");
  const Problem damaged = Of(ReadCode::kCompressedBodyDamaged, {}, "zlib: incorrect data check");
  // Compared with its own default text, because the table already fixes the words: the zlib detail
  // is there either way and must not be added twice.
  EXPECT_EQ(ProblemText(damaged, Reasons::kShown), ProblemText(damaged));
}

// Checks how MessagesFor groups and orders problems. Damage to the movie as a whole keeps a
// message of its own and goes first, wherever it stood in the list; skipped items share one
// message that gives their number and quotes the first of them.
TEST(Messages, ARefusalAloneTheDamageFirstThenOneMessageForTheSkippedTags) {
  const std::vector<UserMessage> refused = MessagesFor(std::vector<Problem>{Of(ReadCode::kNotSwf)});
  // The second member is the caption. A refused file gets "消息", while the other messages compared
  // in these tests have an empty one.
  EXPECT_EQ(refused, (std::vector<UserMessage>{{"这个文件不是SWF文件", "消息"}}));

  // The broken-off movie is last here, as a walk would meet it, so the test fails if the messages
  // merely follow the input's order.
  const std::vector<Problem> walked = {At(ReadCode::kSoundTooShort, 14, 21, {.needed = 7, .available = 6}, 4),
                                       At(MediaCode::kJpegNoScan, 21, 40, {}, 2),
                                       Of(ReadCode::kMovieBrokenOff, {}, {}, 90)};
  const std::vector<UserMessage> messages = MessagesFor(walked);
  // ASSERT rather than EXPECT, because the lines below index both messages.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "这个SWF文件不完整，已列出损坏处之前找到的资源（在偏移 90 处中断，没有结束标签）。");
  // The count is 2, the sound and the JPEG; the broken-off movie is not counted among the skipped.
  // The first one quoted is the first in the list, the sound at offset 21, with its full text.
  EXPECT_EQ(messages[1].text,
            "有 2 项无法读取，已跳过。第一项：声音 4 的数据不完整，已跳过（标签 14，偏移 21：声音定义只有 6 字节，至少需要 7 字节）");
  EXPECT_TRUE(messages[1].caption.empty());

  // What was only counted counts in its message all the same; the first one
  // named is one kept.
  const std::vector<Problem> folded = {At(ReadCode::kSoundTooShort, 14, 21, {.needed = 7, .available = 6}, 4),
                                       At(MediaCode::kSoundShort, 14, 40, {.stated = 1000, .held = 250}, 6),
                                       Folded(ReadCode::kSoundTooShort, 5000, 1),
                                       Folded(MediaCode::kSoundShort, 9, 1)};
  // Four problems give two messages: the folded entries join the kept ones of their kind and make
  // no message themselves. A sound that is merely short was still saved, so it is kept apart from
  // the skipped items.
  const std::vector<UserMessage> counted = MessagesFor(folded);
  ASSERT_EQ(counted.size(), 2u);
  // One kept and 5000 folded make 5001. Comparing the beginning is enough, since the table covers
  // the rest of the sentence.
  EXPECT_TRUE(counted[0].text.starts_with("有 5001 项无法读取，已跳过。第一项：声音 4 的数据不完整")) << counted[0].text;
  // One kept and 9 folded make 10, and the sentence counts sounds saved as they are instead of
  // items skipped.
  EXPECT_TRUE(counted[1].text.starts_with("有 10 个声音的数据比声明的短，已按数据保存。第一个：声音 6")) << counted[1].text;

  // A group of one drops the count and the "第一项" lead-in, leaving the same text as ProblemText
  // gives for this problem in the table.
  const std::vector<UserMessage> one = MessagesFor(std::vector<Problem>{At(MediaCode::kJpegRejected, 21, 34, {.message_number = 41}, 3)});
  EXPECT_EQ(one, (std::vector<UserMessage>{{"图片 3 无法解码，已跳过（标签 21，偏移 34：JPEG error #41）", ""}}))
      << "a single skipped tag is told in its own words";
}

}  // namespace
}  // namespace quarrimo
