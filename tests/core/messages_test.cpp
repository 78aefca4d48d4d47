// The words for each problem: what the window's boxes and the command line
// show, and how the problems of one open become messages.

#include <gtest/gtest.h>

#include "extract/messages.h"

namespace quarrimo {
namespace {

Problem At(ProblemCode code, std::uint16_t tag, std::uint64_t offset, std::vector<std::uint64_t> figures = {},
           std::optional<std::uint16_t> character = std::nullopt, std::string detail = {}) {
  return Problem{code, tag, offset, character, std::move(figures), std::move(detail)};
}

Problem Of(ProblemCode code, std::vector<std::uint64_t> figures = {}, std::string detail = {},
           std::optional<std::uint64_t> offset = std::nullopt) {
  return Problem{code, std::nullopt, offset, std::nullopt, std::move(figures), std::move(detail)};
}

TEST(Messages, EachProblemInTheUsersWords) {
  constexpr std::uint64_t kMiB = 1 << 20;
  const std::pair<Problem, std::string> cases[] = {
      {Of(ProblemCode::kFileUnreadable), "文件访问错误"},
      {Of(ProblemCode::kNotSwf), "这个文件不是SWF文件"},
      {Of(ProblemCode::kVersionUnsupported, {4}),
       "这个FLASH文件版本还不被支持.你可你把他发给我让我来为你解析(support@quarrimo.example)或等待新版本."},
      {Of(ProblemCode::kCompressedBodyDamaged, {}, "zlib: incorrect data check"),
       "这个SWF文件已损坏（zlib: incorrect data check），已列出损坏处之前找到的资源。"},
      {Of(ProblemCode::kMovieBrokenOff, {}, {}, 20),
       "这个SWF文件已损坏（在偏移 20 处中断，没有结束标签），已列出损坏处之前找到的资源。"},
      {At(ProblemCode::kTagPastEnd, 2, 32, {65314}),
       "这个SWF文件已损坏（标签 2，偏移 32：长度 65314 超出文件末尾），已列出损坏处之前找到的资源。"},
      {At(ProblemCode::kTagTruncated, 35, 34, {4, 4, 2}), "标签 35，偏移 34：数据不完整：在偏移 4 处需要 4 字节，只剩 2 字节"},
      {At(ProblemCode::kJpegNoScan, 21, 34), "标签 21，偏移 34：JPEG 数据中找不到 SOS 标记"},
      {At(ProblemCode::kJpegNoImageStart, 21, 34), "标签 21，偏移 34：JPEG 数据中 SOS 标记之前没有 SOI 标记"},
      {At(ProblemCode::kJpegNoScanForTables, 6, 41),
       "标签 6，偏移 41：DefineBits 图像中找不到 SOS 标记，无法插入 JPEGTables 的表"},
      {At(ProblemCode::kJpegRejected, 21, 34, {41}), "标签 21，偏移 34：JPEG error #41"},
      {At(ProblemCode::kBitmapTooLarge, 20, 34, {65535, 65535, 17179344954}, 7),
       "标签 20，偏移 34：位图 65535×65535 太大：BMP 文件需要 17179344954 字节，超出 BMP 格式 4 GB 的上限"},
      {At(ProblemCode::kBitmapUnbacked, 20, 21, {32768, 32767, 4294836224, 8163, 8425240, 64 * kMiB}, 7),
       "标签 20，偏移 21：位图 7 声称 32768×32767，需要 4294836224 字节，而它的 8163 字节压缩数据最多只能解压出 "
       "8425240 字节；补零的部分超出了每部影片 64 MiB 的余量"},
      {At(ProblemCode::kBitmapDataCorrupt, 20, 34, {}, 9, "invalid stored block lengths"),
       "标签 20，偏移 34：位图 9 的压缩数据已损坏（invalid stored block lengths）"},
      {At(ProblemCode::kSoundTooShort, 14, 34, {6, 7}), "标签 14，偏移 34：声音定义只有 6 字节，至少需要 7 字节"},
      {At(ProblemCode::kOutOfMemory, 20, 34, {54 + 8192ull * 4096 * 4, 64 * kMiB}, 7),
       "标签 20，偏移 34：位图 7 需要 129 MiB 内存，只剩 64 MiB 可用"},
      {At(ProblemCode::kUnexpected, 0, 90, {}, std::nullopt, "std::bad_alloc"), "标签 0，偏移 90：std::bad_alloc"},
  };
  for (const auto& [problem, text] : cases) EXPECT_EQ(ProblemText(problem), text) << ProblemCodeName(problem.code);
}

// The command line says why a file could not be read; the window's box keeps
// its words, and nothing else changes.
TEST(Messages, TheSystemsReasonFollowsTheUnreadableFileOnlyWhereItIsShown) {
  const Problem unreadable = Of(ProblemCode::kFileUnreadable, {}, "Permission denied");
  EXPECT_EQ(ProblemText(unreadable), "文件访问错误");
  EXPECT_EQ(ProblemText(unreadable, Reasons::kShown), "文件访问错误（Permission denied）");
  EXPECT_EQ(MessagesFor(std::vector<Problem>{unreadable}, Reasons::kShown),
            (std::vector<UserMessage>{{"文件访问错误（Permission denied）", ""}}));
  EXPECT_EQ(ProblemText(Of(ProblemCode::kFileUnreadable), Reasons::kShown), "文件访问错误");
  const Problem damaged = Of(ProblemCode::kCompressedBodyDamaged, {}, "zlib: incorrect data check");
  EXPECT_EQ(ProblemText(damaged, Reasons::kShown), ProblemText(damaged));
}

TEST(Messages, ARefusalAloneTheDamageFirstThenOneMessageForTheSkippedTags) {
  const std::vector<UserMessage> refused = MessagesFor(std::vector<Problem>{Of(ProblemCode::kNotSwf)});
  EXPECT_EQ(refused, (std::vector<UserMessage>{{"这个文件不是SWF文件", "消息"}}));

  const std::vector<Problem> walked = {At(ProblemCode::kSoundTooShort, 14, 21, {6, 7}),
                                       At(ProblemCode::kJpegNoScan, 21, 40),
                                       Of(ProblemCode::kMovieBrokenOff, {}, {}, 90)};
  const std::vector<UserMessage> messages = MessagesFor(walked);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "这个SWF文件已损坏（在偏移 90 处中断，没有结束标签），已列出损坏处之前找到的资源。");
  EXPECT_EQ(messages[1].text, "有 2 个标签无法解析，已跳过。第一个错误：标签 14，偏移 21：声音定义只有 6 字节，至少需要 7 字节");
  EXPECT_TRUE(messages[1].caption.empty());
}

}  // namespace
}  // namespace quarrimo
