// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's own texts, and the words for each problem: what both front
// ends show the user, so that the window's boxes and the command line's
// messages read the same.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "extract/problem_codes.h"
#include "swf/problem.h"

namespace quarrimo {

inline constexpr const char* kContactAddress = "support@quarrimo.example";
inline constexpr const char* kMessageCaption = "消息";
inline constexpr const char* kFileAccessError = "文件访问错误";
inline constexpr const char* kNotSwfFile = "这个文件不是SWF文件";
inline constexpr const char* kStatusComplete = "Crack complete!";
inline constexpr const char* kStatusWrong = "wrong";

std::string VersionMessage();

// A movie that breaks off before its End tag: `what` happened to it, in the
// user's words, then `why` in technical ones (where and how).
std::string DamagedMovieMessage(const std::string& what, const std::string& why);

// Tags whose reading failed were skipped; `first_error` is the first one's
// text, which stands alone when it is the only one.
std::string SkippedTagsMessage(std::size_t count, const std::string& first_error);

// Whether a text names the system's reason for a file that could not be
// read. The window's box says only that the file could not be accessed; the
// command line, which cannot be asked again, says why.
enum class Reasons { kHidden, kShown };

// One problem in a sentence: a refusal or a damaged movie as its message
// says it; a skipped tag leads with what the user lost ("图片 7 无法解码，已跳过")
// and ends with the detail in brackets ("标签 21，偏移 34：JPEG error #41").
std::string ProblemText(const Problem& problem, Reasons reasons = Reasons::kHidden);

// One message to the user: the plain message dialog (no caption: the
// application title) or a box with its own caption.
struct UserMessage {
  std::string text;
  std::string caption;
  bool operator==(const UserMessage&) const = default;
};

// Problems that refuse the movie (unreadable, an unsupported version, not a
// movie) and problems that damage the movie as a whole (its compressed body,
// a movie broken off, a tag past the end).
bool IsRefusal(ProblemCode code);
bool IsMovieDamage(ProblemCode code);

// The messages that tell the user of `problems`: a refusal alone, or the
// damage first and then one message for all the skipped tags, naming the
// first of them.
std::vector<UserMessage> MessagesFor(std::span<const Problem> problems, Reasons reasons = Reasons::kHidden);

}  // namespace quarrimo
