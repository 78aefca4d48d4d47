#include "extract/messages.h"

#include <optional>

#include "swf/tag.h"

namespace quarrimo {
namespace {

std::string N(std::uint64_t v) { return std::to_string(v); }

// Memory in whole MiB, rounded up.
std::string InMiB(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  return N((bytes + kMiB - 1) / kMiB) + " MiB";
}

std::string Where(const Problem& p) { return "标签 " + N(p.tag.value_or(0)) + "，偏移 " + N(p.offset.value_or(0)); }

// What a problem's character is, as the texts name it.
std::string Subject(const Problem& p) {
  const std::uint16_t tag = p.tag.value_or(0);
  if (tag == Code(TagCode::kDefineBitsLossless) || tag == Code(TagCode::kDefineBitsLossless2))
    return "位图 " + N(p.character.value_or(0));
  if (p.character) return "字符 " + N(*p.character);
  return "这个项目";
}

bool IsRefusal(ProblemCode code) {
  return code == ProblemCode::kFileUnreadable || code == ProblemCode::kVersionUnsupported ||
         code == ProblemCode::kNotSwf;
}

bool IsDamage(ProblemCode code) {
  return code == ProblemCode::kCompressedBodyDamaged || code == ProblemCode::kMovieBrokenOff ||
         code == ProblemCode::kTagPastEnd;
}

std::string WhyDamaged(const Problem& p) {
  switch (p.code) {
    case ProblemCode::kCompressedBodyDamaged: return p.detail;
    case ProblemCode::kMovieBrokenOff: return "在偏移 " + N(p.offset.value_or(0)) + " 处中断，没有结束标签";
    default: return Where(p) + "：长度 " + N(p.Figure(0)) + " 超出文件末尾";
  }
}

// What went wrong in one tag.
std::string WhatFailed(const Problem& p) {
  const auto f = [&p](std::size_t i) { return N(p.Figure(i)); };
  switch (p.code) {
    case ProblemCode::kTagTruncated:
      return "数据不完整：在偏移 " + f(0) + " 处需要 " + f(1) + " 字节，只剩 " + f(2) + " 字节";
    case ProblemCode::kJpegNoScan: return "JPEG 数据中找不到 SOS 标记";
    case ProblemCode::kJpegNoImageStart: return "JPEG 数据中 SOS 标记之前没有 SOI 标记";
    case ProblemCode::kJpegNoScanForTables: return "DefineBits 图像中找不到 SOS 标记，无法插入 JPEGTables 的表";
    case ProblemCode::kJpegRejected: return "JPEG error #" + f(0);
    case ProblemCode::kBitmapTooLarge:
      return "位图 " + f(0) + "×" + f(1) + " 太大：BMP 文件需要 " + f(2) + " 字节，超出 BMP 格式 4 GB 的上限";
    case ProblemCode::kBitmapUnbacked:
      return Subject(p) + " 声称 " + f(0) + "×" + f(1) + "，需要 " + f(2) + " 字节，而它的 " + f(3) +
             " 字节压缩数据最多只能解压出 " + f(4) + " 字节；补零的部分超出了每部影片 " + InMiB(p.Figure(5)) +
             " 的余量";
    case ProblemCode::kBitmapDataCorrupt: return Subject(p) + " 的压缩数据已损坏（" + p.detail + "）";
    case ProblemCode::kSoundTooShort: return "声音定义只有 " + f(0) + " 字节，至少需要 " + f(1) + " 字节";
    case ProblemCode::kOutOfMemory:
      return Subject(p) + " 需要 " + InMiB(p.Figure(0)) + " 内存，只剩 " + InMiB(p.Figure(1)) + " 可用";
    default: return p.detail;
  }
}

}  // namespace

std::string VersionMessage() {
  return std::string("这个FLASH文件版本还不被支持.你可你把他发给我让我来为你解析(") + kContactAddress +
         ")或等待新版本.";
}

std::string DamagedMovieMessage(const std::string& why) {
  return "这个SWF文件已损坏（" + why + "），已列出损坏处之前找到的资源。";
}

std::string SkippedTagsMessage(std::size_t count, const std::string& first_error) {
  return "有 " + N(count) + " 个标签无法解析，已跳过。第一个错误：" + first_error;
}

std::string ProblemText(const Problem& p, Reasons reasons) {
  switch (p.code) {
    case ProblemCode::kFileUnreadable:
      if (reasons == Reasons::kShown && !p.detail.empty()) return std::string(kFileAccessError) + "（" + p.detail + "）";
      return kFileAccessError;
    case ProblemCode::kVersionUnsupported: return VersionMessage();
    case ProblemCode::kNotSwf: return kNotSwfFile;
    default: break;
  }
  if (IsDamage(p.code)) return DamagedMovieMessage(WhyDamaged(p));
  if (!p.tag && !p.offset) return WhatFailed(p);
  return Where(p) + "：" + WhatFailed(p);
}

std::vector<UserMessage> MessagesFor(std::span<const Problem> problems, Reasons reasons) {
  std::vector<UserMessage> messages;
  std::vector<const Problem*> skipped;
  for (const Problem& p : problems) {
    if (IsRefusal(p.code)) {
      messages.push_back({ProblemText(p, reasons), p.code == ProblemCode::kNotSwf ? kMessageCaption : ""});
    } else if (IsDamage(p.code)) {
      messages.push_back({ProblemText(p), ""});
    } else {
      skipped.push_back(&p);
    }
  }
  if (!skipped.empty()) messages.push_back({SkippedTagsMessage(skipped.size(), ProblemText(*skipped.front())), ""});
  return messages;
}

}  // namespace quarrimo
