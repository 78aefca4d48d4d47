// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/messages.h"

#include <initializer_list>

#include "swf/tag.h"

namespace quarrimo {
namespace {

// Turns problems into the Chinese sentences a user reads. ProblemText words one problem:
// movie-level and saving codes have whole sentences of their own, and the rest are joined from
// Headline, Outcome and Detail, with Subject naming the lost thing by its tag. MessagesFor sorts a
// list of problems into separate messages and two summaries, one for skipped items and one for
// sounds shorter than stated, each quoting its first problem. The helpers keep no state; the order
// of the tests decides which wording a code gets.
std::string N(std::uint64_t v) { return std::to_string(v); }

// Memory in whole MiB, rounded up.
std::string InMiB(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // Adding one byte less than a MiB makes the division round up: 1048577 bytes give 2 MiB, and 0
  // stays 0.
  return N((bytes + kMiB - 1) / kMiB) + " MiB";
}

// A code point as U+ writes it: at least four hexadecimal digits.
std::string Hex4(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Digits come lowest first, hence the insertion at the front. 0x41 is padded to 0041, 0 gives
  // 0000, and 0x1F600 runs on to five digits.
  do {
    text.insert(text.begin(), kDigits[v % 16]);
    v /= 16;
  } while (v != 0 || text.size() < 4);
  return text;
}

// A missing tag or offset is written as 0, so a problem that has just one of the two still prints
// both.
std::string Where(const Problem& p) { return "标签 " + N(p.tag.value_or(0)) + "，偏移 " + N(p.offset.value_or(0)); }

// An unset tag equals no code, so a problem without a tag matches nothing here and Subject falls
// through to its general noun.
bool TagIs(const Problem& p, std::initializer_list<TagCode> codes) {
  for (const TagCode c : codes)
    if (p.tag == Code(c)) return true;
  return false;
}

// What the user lost, named as the list would show it: "图片 7" by its
// character id, or "一张图片" when the tag broke off before its id.
std::string Subject(const Problem& p) {
  // The test is on whether an id was recorded, not on its value, so id 0 is still printed as a
  // number.
  const auto named = [&p](const char* noun, const char* unnamed) {
    return p.character ? std::string(noun) + " " + N(*p.character) : std::string(unnamed);
  };
  if (TagIs(p, {TagCode::kDefineBits, TagCode::kJpegTables, TagCode::kDefineBitsJpeg2, TagCode::kDefineBitsJpeg3,
              TagCode::kDefineBitsJpeg4}))
    return named("图片", "一张图片");
  if (TagIs(p, {TagCode::kDefineBitsLossless, TagCode::kDefineBitsLossless2})) return named("位图", "一张位图");
  if (TagIs(p, {TagCode::kDefineSound})) return named("声音", "一段声音");
  // A stream names the movie clip it plays in, when it is not the main timeline.
  if (TagIs(p, {TagCode::kSoundStreamHead, TagCode::kSoundStreamHead2, TagCode::kSoundStreamBlock}))
    return p.character ? "影片剪辑 " + N(*p.character) + " 的声音流" : "声音流";
  if (TagIs(p, {TagCode::kDefineVideoStream, TagCode::kVideoFrame})) return named("视频", "一段视频");
  if (TagIs(p, {TagCode::kDefineSprite})) return named("影片剪辑", "一个影片剪辑");
  if (TagIs(p, {TagCode::kDefineBinaryData})) return named("数据", "一段数据");
  if (TagIs(p, {TagCode::kDefineShape, TagCode::kDefineShape2, TagCode::kDefineShape3, TagCode::kDefineShape4}))
    return named("形状", "一个形状");
  if (TagIs(p, {TagCode::kDefineMorphShape, TagCode::kDefineMorphShape2})) return named("变形形状", "一个变形形状");
  // The info and name tags add to a font defined by another tag, so trouble in them is reported
  // under the font's noun.
  if (TagIs(p, {TagCode::kDefineFont, TagCode::kDefineFont2, TagCode::kDefineFont3, TagCode::kDefineFont4,
              TagCode::kDefineFontInfo, TagCode::kDefineFontInfo2, TagCode::kDefineFontName}))
    return named("字体", "一个字体");
  if (TagIs(p, {TagCode::kDefineText, TagCode::kDefineText2, TagCode::kDefineEditText})) return named("文本", "一段文本");
  if (TagIs(p, {TagCode::kDefineButton, TagCode::kDefineButton2, TagCode::kDefineButtonCxform}))
    return named("按钮", "一个按钮");
  // Frame 0 means that no frame was given. This test must stand before the bare ShowFrame one,
  // which would otherwise take the numbered frames too.
  if (TagIs(p, {TagCode::kShowFrame}) && p.figures.frame != 0) return "第 " + N(p.figures.frame) + " 帧";
  if (TagIs(p, {TagCode::kShowFrame})) return "主时间轴";
  return named("资源", "一个标签");
}

// "图片 7 无法解码" but "声音流无法读取": a space only after a number.
std::string Then(const std::string& subject, const std::string& rest) {
  // back() needs a string that is not empty, so that is tested first. Only the last character
  // counts: 第 3 帧 holds a number but ends in a Chinese character and gets no space.
  const bool number = !subject.empty() && subject.back() >= '0' && subject.back() <= '9';
  return subject + (number ? " " : "") + rest;
}

// MessagesFor gives each of these codes a message of its own instead of counting it as a skipped
// item. Each also needs its sentence in ProblemText, or it would read as an unreadable item.
// kOutOfMemory is not among them and is summed up with the skipped items.
bool IsRefusalOrStop(ProblemCode code) {
  return code == LimitCode::kMovieTooLarge || code == LimitCode::kMemoryBudgetSpent ||
         code == LimitCode::kTooManyItems || code == LimitCode::kTooManyEmbeddedMovies ||
         code == LimitCode::kOutputLimitReached || code == LimitCode::kTooManyProblems ||
         code == LimitCode::kCancelled;
}

// Milliseconds as seconds: "2 秒", "0.5 秒".
std::string Seconds(std::uint64_t ms) {
  std::string text = N(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the leading zeros: 50 ms becomes 1050, then 050, then 05, which reads 0.05
    // 秒. The remainder is not 0 here, so the loop below meets another digit before the string runs
    // empty.
    std::string fraction = N(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " 秒";
}

// How many problems `p` stands for: a fold, all those it counts.
std::size_t Weight(const Problem& p) {
  return p.code == LimitCode::kProblemsFolded ? static_cast<std::size_t>(p.figures.count) : 1;
}

// The system's own words, in brackets, when it gave any.
std::string Reason(const Problem& p) { return p.detail.empty() ? "" : "（" + p.detail + "）"; }

// The option that sets the memory limit, named where it can be given.
std::string MemoryOption(Reasons reasons) { return reasons == Reasons::kShown ? "（--max-memory）" : ""; }

// What became of the movie, then how it was damaged.
std::string DamageText(const Problem& p) {
  if (p.code == ReadCode::kCompressedBodyDamaged) {
    return DamagedMovieMessage("这个SWF文件的压缩数据已损坏", p.detail);
  }
  if (p.code == ReadCode::kMovieBrokenOff) {
    return DamagedMovieMessage("这个SWF文件不完整", "在偏移 " + N(p.offset.value_or(0)) + " 处中断，没有结束标签");
  }
  // Of the IsMovieDamage codes, kTagPastEnd is the one left for this line. A code added to that
  // list without a branch above would get this text and its length figure.
  return DamagedMovieMessage("这个SWF文件不完整", Where(p) + "：长度 " + N(p.figures.length) + " 超出文件末尾");
}

// What happened to the user's picture or sound, in plain words.
std::string Headline(const Problem& p) {
  if (p.code == ReadCode::kTagTruncated || p.code == ReadCode::kSoundTooShort)
    return Then(Subject(p), "的数据不完整");
  // The different ways a JPEG can fail share one headline; Detail tells the missing marker or the
  // error number.
  if (p.code == MediaCode::kJpegNoScan || p.code == MediaCode::kJpegNoImageStart ||
      p.code == MediaCode::kJpegNoScanForTables || p.code == MediaCode::kJpegRejected)
    return Then(Subject(p), "无法解码");
  if (p.code == MediaCode::kBitmapTooLarge) return Then(Subject(p), "太大，无法存成 BMP 文件");
  if (p.code == MediaCode::kBitmapUnbacked) return Then(Subject(p), "的数据远少于它声称的大小");
  if (p.code == MediaCode::kBitmapDataCorrupt) return Then(Subject(p), "的数据已损坏");
  if (p.code == MediaCode::kBitmapEmpty) return Then(Subject(p), "没有像素");
  if (p.code == MediaCode::kPictureUndecodable) return Then(Subject(p), "无法解码");
  if (p.code == MediaCode::kBitmapFormatUnknown) return Then(Subject(p), "的格式无法识别");
  if (p.code == MediaCode::kPaintedTooLarge) return Then(Subject(p), "太大，无法画成图片");
  if (p.code == MediaCode::kShapeTooComplex) return Then(Subject(p), "的边太多，无法绘制");
  if (p.code == MediaCode::kShapeNotClosed) return Then(Subject(p), "有不闭合的轮廓");
  if (p.code == MediaCode::kStyleIndexPastTable) return Then(Subject(p), "引用了不存在的样式");
  if (p.code == MediaCode::kGradientRecords) return Then(Subject(p), "有一个 " + N(p.figures.count) + " 种颜色的渐变");
  // Subject names the character that refers, figures.named the id it refers to: 形状 5 的位图填充找不到位图 9.
  if (p.code == MediaCode::kBitmapFillMissing) return Then(Subject(p), "的位图填充找不到位图 " + N(p.figures.named));
  if (p.code == MediaCode::kBitmapFillNotBitmap)
    return Then(Subject(p), "的位图填充引用的 " + N(p.figures.named) + " 不是位图");
  if (p.code == MediaCode::kMorphEdgesUnpaired) return Then(Subject(p), "的起止边数不一致");
  if (p.code == MediaCode::kFontDataUnknown) return Then(Subject(p), "的字体数据无法识别");
  if (p.code == MediaCode::kTextFontMissing) return Then(Subject(p), "用到的字体 " + N(p.figures.named) + " 不存在");
  if (p.code == MediaCode::kTextGlyphMissing)
    return Then(Subject(p), "用到了字体 " + N(p.figures.named) + " 中没有的字形");
  if (p.code == MediaCode::kGlyphsWithoutCode) return Then(Subject(p), "有 " + N(p.figures.count) + " 个字形没有字符编码");
  if (p.code == MediaCode::kCharacterWithoutGlyph)
    return Then(Subject(p), "有字体 " + N(p.figures.named) + " 中没有字形的字符");
  if (p.code == MediaCode::kButtonCharacterMissing)
    return Then(Subject(p), "引用的 " + N(p.figures.named) + " 不存在");
  if (p.code == MediaCode::kButtonCharacterNotDrawn)
    return Then(Subject(p), "中的 " + N(p.figures.named) + " 无法画出");
  if (p.code == MediaCode::kButtonsNestedTooDeep) return Then(Subject(p), "中的按钮嵌套太深");
  if (p.code == MediaCode::kSceneTooFull) return Then(Subject(p), "的内容太多");
  if (p.code == MediaCode::kFramesTooLarge) return "要画的 " + N(p.figures.count) + " 帧太大";
  if (p.code == MediaCode::kFrameCharacterMissing)
    return Then(Subject(p), "放置的 " + N(p.figures.named) + " 不存在");
  if (p.code == MediaCode::kFrameCharacterNotDrawn)
    return Then(Subject(p), "中的 " + N(p.figures.named) + " 无法画出");
  if (p.code == MediaCode::kFrameTooFull) return "一帧中的对象太多";
  if (p.code == MediaCode::kSpriteJumpsEndless) return Then(Subject(p), "的跳转没有尽头");
  // figures.depth is the mask's place in the stacking order here, while for kNestedTooDeep the
  // same field counts levels of nesting.
  if (p.code == MediaCode::kMaskBelowItself) return "深度 " + N(p.figures.depth) + " 的遮罩所遮的范围在它自己之下";
  if (p.code == LimitCode::kOutOfMemory) {
    // Subject is used only when a tag or an id is known. Without either, its fallback would blame
    // a single tag for a shortage that concerns the whole movie.
    return p.tag || p.character ? "内存不足，无法读取" + Subject(p) : std::string("内存不足，这部影片无法处理完");
  }
  if (p.code == MediaCode::kSoundUndecodable) return Then(Subject(p), "无法解码");
  if (p.code == MediaCode::kSoundShort) return Then(Subject(p), "的数据比声明的短");
  if (p.code == MediaCode::kPictureTooLarge) return Then(Subject(p), "太大，无法解码");
  if (p.code == MediaCode::kAlphaPlaneDamaged) return Then(Subject(p), "的透明度数据已损坏");
  if (p.code == MediaCode::kVideoCodecUnknown) return Then(Subject(p), "的编码无法识别");
  if (p.code == MediaCode::kVideoUndecodable) return Then(Subject(p), "无法解码");
  if (p.code == MediaCode::kVideoFrameTooLarge) return Then(Subject(p), "有一帧太大，无法存成 FLV 文件");
  if (p.code == MediaCode::kVideoFramesDamaged) return Then(Subject(p), "有 " + N(p.figures.count) + " 帧无法解码");
  if (p.code == ReadCode::kSpriteBrokenOff) return Then(Subject(p), "不完整");
  if (p.code == LimitCode::kNestedTooDeep) return Then(Subject(p), "嵌套太深");
  if (p.code == LimitCode::kItemTooSlow) return Then(Subject(p), "处理太久");
  // A code without a line above still gets a sentence, if a vague one. kRecordUnknown is such a
  // code: what sets it apart comes from Detail.
  return Then(Subject(p), "无法读取");
}

// What was done about it: most often the item is left out.
std::string Outcome(const Problem& p) {
  // A code needs a line in this function when something was kept, drawn or cut short; without one,
  // the last return says that the item was skipped.
  if (p.code == MediaCode::kSoundShort) return "已按数据保存";
  if (p.code == MediaCode::kVideoFramesDamaged) return "其余各帧已保存";
  // The tag decides the wording, because a JPEG item is said to remain for DefineBitsJPEG3 and
  // DefineBitsJPEG4 alone.
  if (p.code == MediaCode::kAlphaPlaneDamaged || p.code == MediaCode::kPictureTooLarge) {
    // Only the picture made with the alpha plane is lost.
    return TagIs(p, {TagCode::kDefineBitsJpeg3, TagCode::kDefineBitsJpeg4}) ? "已跳过带透明度的图片，JPEG 图片保留"
                                                                           : "已跳过";
  }
  if (p.code == ReadCode::kSpriteBrokenOff) return "已列出之前找到的资源，其余部分已跳过";
  if (p.code == LimitCode::kNestedTooDeep) return "未再深入";
  if (p.code == MediaCode::kPaintedTooLarge) return "已跳过图片，SVG 保留";
  if (p.code == MediaCode::kShapeNotClosed) return "已用直线闭合";
  if (p.code == MediaCode::kStyleIndexPastTable) return "这些边按无样式绘制";
  // This reads the same count that Headline prints: 0 colours are told as painted black, 20 as all
  // drawn.
  if (p.code == MediaCode::kGradientRecords) return p.figures.count == 0 ? "已按黑色绘制" : "已全部绘制";
  if (p.code == MediaCode::kBitmapFillMissing || p.code == MediaCode::kBitmapFillNotBitmap) return "已按红色绘制";
  if (p.code == MediaCode::kMorphEdgesUnpaired) return "多出的边已跳过";
  if (p.code == MediaCode::kFontDataUnknown) return "已列出，未保存";
  if (p.code == MediaCode::kTextFontMissing || p.code == MediaCode::kTextGlyphMissing ||
      p.code == MediaCode::kCharacterWithoutGlyph)
    return "这些字已跳过";
  if (p.code == MediaCode::kGlyphsWithoutCode) return "文本文件中写作 U+FFFD";
  if (p.code == MediaCode::kButtonCharacterMissing || p.code == MediaCode::kButtonCharacterNotDrawn)
    return "未画出";
  if (p.code == MediaCode::kButtonsNestedTooDeep) return "未再深入";
  if (p.code == MediaCode::kSceneTooFull) return "超出的部分已跳过";
  if (p.code == MediaCode::kFramesTooLarge) return "一帧也没有画，可以用 --frames 只取其中一部分";
  if (p.code == MediaCode::kFrameCharacterMissing || p.code == MediaCode::kFrameCharacterNotDrawn) return "未画出";
  if (p.code == MediaCode::kFrameTooFull) return "超出的对象已跳过";
  if (p.code == MediaCode::kSpriteJumpsEndless) return "停在最后一次跳转处";
  if (p.code == MediaCode::kMaskBelowItself) return "它什么也不遮";
  return "已跳过";
}

// The technical detail: the figures and words a bug report needs.
std::string Detail(const Problem& p) {
  // One field serves several codes: f.kind is a bitmap format, a glyph, a code point or a record
  // type, depending on the branch. Whoever raises a problem must fill in the figures that its
  // branch here prints.
  const ProblemFigures& f = p.figures;
  if (p.code == ReadCode::kTagTruncated) {
    // f.offset belongs to the read that failed. Where prints p.offset, a separate field, in front
    // of this text, so one message can show two offsets.
    return "在偏移 " + N(f.offset) + " 处需要 " + N(f.needed) + " 字节，只剩 " + N(f.available) + " 字节";
  }
  if (p.code == MediaCode::kJpegNoScan) return "JPEG 数据中找不到 SOS 标记";
  if (p.code == MediaCode::kJpegNoImageStart) return "JPEG 数据中 SOS 标记之前没有 SOI 标记";
  if (p.code == MediaCode::kJpegNoScanForTables) return "DefineBits 图像中找不到 SOS 标记，无法插入 JPEGTables 的表";
  if (p.code == MediaCode::kJpegRejected) return "JPEG error #" + N(f.message_number);
  if (p.code == MediaCode::kBitmapTooLarge) {
    // The BMP header stores the file size in 32 bits, which sets the 4 GB limit.
    return N(f.width) + "×" + N(f.height) + " 的 BMP 文件需要 " + N(f.size) + " 字节，超出 BMP 格式 4 GB 的上限";
  }
  if (p.code == MediaCode::kBitmapUnbacked) {
    // These figures come from RequireBackedByData. If 40000000 bytes are needed and the data can
    // give at most 1000000, 39000000 bytes of padding are charged. Earlier bitmaps may have used
    // up part of the allowance, so the bitmap named here need not be the one with the most
    // padding.
    return "声称 " + N(f.width) + "×" + N(f.height) + "，需要 " + N(f.needed) + " 字节，而 " + N(f.compressed) +
           " 字节压缩数据最多只能解压出 " + N(f.most) + " 字节；补零的部分超出了每部影片 " + InMiB(f.allowance) +
           " 的余量";
  }
  if (p.code == MediaCode::kBitmapEmpty) return "宽 " + N(f.width) + "，高 " + N(f.height);
  if (p.code == MediaCode::kBitmapFormatUnknown) return "格式 " + N(f.kind);
  if (p.code == MediaCode::kPaintedTooLarge) {
    return "宽 " + N(f.width) + "，高 " + N(f.height) + "，最多 " + N(f.most) + " 像素";
  }
  if (p.code == MediaCode::kShapeTooComplex) return N(f.count) + " 条边，最多 " + N(f.most) + " 条";
  if (p.code == MediaCode::kShapeNotClosed) return N(f.count) + " 个轮廓";
  if (p.code == MediaCode::kStyleIndexPastTable) return N(f.count) + " 条边";
  if (p.code == MediaCode::kMorphEdgesUnpaired) return N(f.count) + " 条边";
  if (p.code == MediaCode::kTextGlyphMissing) return "字形 " + N(f.kind);
  // f.kind is the character's code here, so 65 reads U+0041.
  if (p.code == MediaCode::kCharacterWithoutGlyph) return "U+" + Hex4(f.kind);
  if (p.code == MediaCode::kSceneTooFull) return "最多 " + N(f.most) + " 个";
  if (p.code == MediaCode::kFramesTooLarge) {
    return "每帧 " + N(f.width) + "×" + N(f.height) + " 像素，共 " + N(f.count) + " 帧，最多 " + N(f.most) + " 像素";
  }
  if (p.code == MediaCode::kFrameTooFull) return "最多 " + N(f.most) + " 个";
  if (p.code == MediaCode::kSpriteJumpsEndless) return "每帧最多跳转 " + N(f.most) + " 次";
  // f.most is the last depth the mask reaches here, not a limit as in the branches just above.
  if (p.code == MediaCode::kMaskBelowItself) return "遮到深度 " + N(f.most);
  if (p.code == ReadCode::kSoundTooShort)
    return "声音定义只有 " + N(f.available) + " 字节，至少需要 " + N(f.needed) + " 字节";
  if (p.code == LimitCode::kOutOfMemory) {
    // Without figures: the system itself refused an allocation.
    if (f.needed == 0) return "系统无法再分配内存";
    return "需要 " + InMiB(f.needed) + "，只剩 " + InMiB(f.available) + " 可用";
  }
  if (p.code == MediaCode::kSoundShort) return "声明有 " + N(f.stated) + " 个样本，数据只有 " + N(f.held) + " 个";
  if (p.code == MediaCode::kPictureTooLarge) {
    return N(f.width) + "×" + N(f.height) + " 像素，超出可解码的 " + N(f.most) + " 像素";
  }
  if (p.code == MediaCode::kAlphaPlaneDamaged) {
    return "只解压出 " + N(f.available) + " 字节，图片需要 " + N(f.needed) + " 字节" +
           (p.detail.empty() ? "" : "：" + p.detail);
  }
  if (p.code == MediaCode::kVideoCodecUnknown) return "编码 " + N(f.codec);
  if (p.code == MediaCode::kVideoUndecodable) return "第 " + N(f.frame) + " 帧：" + p.detail;
  if (p.code == MediaCode::kVideoFramesDamaged) {
    // f.held is the number of frames in all, and p.detail says which are damaged, as ready text.
    // How many those are stands in Headline, from figures.count.
    return "共 " + N(f.held) + " 帧，第 " + p.detail + " 帧损坏";
  }
  if (p.code == MediaCode::kVideoFrameTooLarge) {
    return "第 " + N(f.frame) + " 帧有 " + N(f.size) + " 字节，FLV 的一帧最多 " + N(f.most) + " 字节";
  }
  if (p.code == ReadCode::kSpriteBrokenOff) return "其中的标签超出了它的末尾，或缺少结束标签";
  if (p.code == ReadCode::kRecordUnknown) return "在偏移 " + N(f.offset) + " 处遇到格式中没有的记录类型 " + N(f.kind);
  if (p.code == LimitCode::kNestedTooDeep) return "超过 " + N(f.depth) + " 层";
  // Seconds brings its own unit, so a limit of 1500 ms reads 1.5 秒处理器时间.
  if (p.code == LimitCode::kItemTooSlow) return "超出每项 " + Seconds(f.most) + "处理器时间的上限";
  // Other codes give the words stored with the problem. These may be empty, and ProblemText then
  // leaves out the colon or the brackets.
  return p.detail;
}

}  // namespace

// Codes for a file that gives no movie at all. IsRefusalOrStop covers limits and cancelling
// instead; the two lists share no code, and MessagesFor asks both.
bool IsRefusal(ProblemCode code) {
  return code == SystemCode::kFileUnreadable || code == ReadCode::kVersionUnsupported ||
         code == ReadCode::kNotSwf;
}

// ProblemText sends all of these to DamageText, so each needs its wording there. Unlike after a
// refusal, the resources found before the damage are still listed.
bool IsMovieDamage(ProblemCode code) {
  return code == ReadCode::kCompressedBodyDamaged || code == ReadCode::kMovieBrokenOff ||
         code == ReadCode::kTagPastEnd;
}


std::string VersionMessage() {
  return std::string("这个FLASH文件版本还不被支持.你可以把他发给我让我来为你解析(") + kContactAddress +
         ")或等待新版本.";
}

// Neither part should bring its own full stop or brackets, as both are added here.
std::string DamagedMovieMessage(const std::string& what, const std::string& why) {
  return what + "，已列出损坏处之前找到的资源（" + why + "）。";
}

// first_error is a finished text, shown as it is when it is the only one. The count must be at
// least 1; it can exceed the problems at hand, since folds add theirs.
std::string SkippedTagsMessage(std::size_t count, const std::string& first_error) {
  if (count == 1) return first_error;
  return "有 " + N(count) + " 项无法读取，已跳过。第一项：" + first_error;
}

// The tests run from the outside in: the embedded movie, the codes with a whole sentence, movie
// damage, and last the text joined from parts. A code answered early never reaches Headline, so a
// line for it there would change nothing.
std::string ProblemText(const Problem& p, Reasons reasons) {
  // A problem inside an embedded movie says which one first.
  if (!p.movie.empty()) {
    Problem inner = p;
    // Clearing the name in the copy ends the recursion after one step; left in place, the call
    // would repeat without end.
    inner.movie.clear();
    return "嵌入影片 " + p.movie + "：" + ProblemText(inner, reasons);
  }
  if (p.code == SystemCode::kFileUnreadable) {
    if (reasons == Reasons::kShown && !p.detail.empty()) return std::string(kFileAccessError) + "（" + p.detail + "）";
    return kFileAccessError;
  }
  if (p.code == ReadCode::kVersionUnsupported) return VersionMessage();
  if (p.code == ReadCode::kNotSwf) return kNotSwfFile;
  if (p.code == LimitCode::kMovieTooLarge) {
    return "这个SWF文件需要 " + InMiB(p.figures.needed) + "，超出每部影片 " + InMiB(p.figures.most) +
           " 的内存上限" + MemoryOption(reasons) + "，未打开";
  }
  if (p.code == LimitCode::kMemoryBudgetSpent) {
    return "这部影片用完了 " + InMiB(p.figures.most) + " 的内存上限" + MemoryOption(reasons) +
           "，已列出之前找到的资源，其余部分已跳过";
  }
  if (p.code == LimitCode::kTooManyItems) {
    return "这部影片的资源超过 " + N(p.figures.most) + " 项的上限，已列出前 " + N(p.figures.most) +
           " 项，其余部分已跳过";
  }
  if (p.code == LimitCode::kTooManyEmbeddedMovies) {
    return "这部影片嵌入的影片超过 " + N(p.figures.most) + " 部的上限，已列出之前找到的资源，其余部分已跳过";
  }
  if (p.code == LimitCode::kOutputLimitReached) {
    return "这部影片的文件将超过 " + InMiB(p.figures.most) + " 的上限" +
           (reasons == Reasons::kShown ? "（--max-output）" : "") + "，已保存之前的资源，其余的未保存";
  }
  if (p.code == SaveCode::kFolderIsLink) return "\"" + p.file + "\" 是一个链接，没有保存到其中";
  if (p.code == LimitCode::kCancelled) {
    // An id or a tag marks the cancelling of one item; without both, it was the opening of the
    // movie that was cancelled.
    return p.character || p.tag ? "已取消制作" + Subject(p)
                                : std::string("已取消打开这部影片，已列出之前找到的资源，其余部分已跳过");
  }
  if (p.code == LimitCode::kTooManyProblems) {
    return "这部影片的问题超过 " + N(p.figures.most) + " 个的上限，已列出之前找到的资源，其余部分已跳过";
  }
  if (p.code == LimitCode::kProblemsFolded) {
    // folded names the kind of problem that was folded; when it is unset, a fixed word keeps the
    // sentence whole.
    const std::string_view code = p.folded ? p.folded->name() : std::string_view("unexpected");
    // The count is of those left out, not of all: with 120 found and 100 listed, it is 20.
    return "另有 " + N(p.figures.count) + " 个 " + std::string(code) + " 问题未逐一列出（每种问题只列出前 " +
           N(p.figures.most) + " 个）";
  }
  if (p.code == SaveCode::kItemFileExists) {
    // The command line says how to replace it or pass it over.
    return "\"" + p.file + "\" 已存在，未保存" +
           (reasons == Reasons::kShown ? "（覆盖请用 --force，跳过请用 --skip-existing）" : "");
  }
  if (p.code == SaveCode::kItemWriteFailed) return "\"" + p.file + "\" 无法保存，已跳过" + Reason(p);
  // A full disk or a read-only place also costs the items that follow, and the text says so;
  // kItemWriteFailed speaks of one file.
  if (p.code == SaveCode::kDiskFull) return "磁盘已满，\"" + p.file + "\" 及其后的项目未保存" + Reason(p);
  if (p.code == SaveCode::kReadOnly)
    return "保存位置是只读的，\"" + p.file + "\" 及其后的项目未保存" + Reason(p);
  // This must come before the general path: Headline and Outcome have no lines for these codes and
  // would describe the whole movie as one skipped item.
  if (IsMovieDamage(p.code)) return DamageText(p);
  std::string detail = Detail(p);
  // The place goes first as soon as a tag or an offset is known, and the colon appears only when a
  // detail follows it.
  if (p.tag || p.offset) detail = detail.empty() ? Where(p) : Where(p) + "：" + detail;
  // For kBitmapEmpty with tag 20, id 7, offset 300, width 0 and height 16, the result is 位图 7
  // 没有像素，已跳过（标签 20，偏移 300：宽 0，高 16）.
  std::string text = Headline(p) + "，" + Outcome(p);
  if (!detail.empty()) text += "（" + detail + "）";
  return text;
}

// One pass over the list. Refusals, stops and movie damage become messages at once, in the order
// they come; skipped items and notices are gathered and follow in at most one message each. The
// gathered pointers lead into the caller's list, which must outlive the call.
std::vector<UserMessage> MessagesFor(std::span<const Problem> problems, Reasons reasons) {
  std::vector<UserMessage> messages;
  std::vector<const Problem*> skipped;
  std::vector<const Problem*> notices;  // something kept, but not as the movie says
  // What was only counted is told in the message of its code's kind, by
  // number: the first one named is always one that was kept.
  std::size_t skipped_count = 0, notice_count = 0;
  for (const Problem& p : problems) {
    // Folds are caught first, or they would be quoted and counted as one skipped item. They add to
    // a count only: folded kSoundShort to the notices, other codes to the skipped items.
    if (p.code == LimitCode::kProblemsFolded) {
      (p.folded == MediaCode::kSoundShort ? notice_count : skipped_count) += Weight(p);
    } else if (p.code == MediaCode::kSoundShort) {
      // Tested before the embedded-movie case, so a short sound inside an embedded movie is still
      // a notice and not a skipped item.
      notices.push_back(&p);
    } else if (!p.movie.empty()) {
      skipped.push_back(&p);  // an embedded movie's troubles cost its items, not the movie
    } else if (IsRefusal(p.code)) {
      // Only kNotSwf brings a caption; the second field stays empty for the other refusals.
      messages.push_back({ProblemText(p, reasons), p.code == ReadCode::kNotSwf ? kMessageCaption : ""});
    } else if (IsRefusalOrStop(p.code)) {
      messages.push_back({ProblemText(p, reasons), ""});
    } else if (IsMovieDamage(p.code)) {
      messages.push_back({ProblemText(p), ""});
    } else {
      // Whatever no test above took counts as one skipped item, kOutOfMemory and the saving codes
      // among them.
      skipped.push_back(&p);
    }
  }
  // Until here the counts held folds alone. Three skipped problems and a fold of 17 make 20, and
  // the message quotes the first of the three.
  skipped_count += skipped.size();
  notice_count += notices.size();
  if (!skipped.empty())
    messages.push_back({SkippedTagsMessage(skipped_count, ProblemText(*skipped.front())), ""});
  // The summary begins at two notices, folds included; a single one is told in its own words.
  if (!notices.empty())
    messages.push_back({notice_count == 1 ? ProblemText(*notices.front())
                                          : "有 " + N(notice_count) + " 个声音的数据比声明的短，已按数据保存。第一个：" +
                                                ProblemText(*notices.front()),
                      ""});
  return messages;
}

}  // namespace quarrimo
