#pragma once
// The system's own texts, shared by every front end.

#include <cstddef>
#include <string>

namespace quarrimo {

inline constexpr const char* kContactAddress = "support@quarrimo.example";
inline constexpr const char* kMessageCaption = "消息";
inline constexpr const char* kFileAccessError = "文件访问错误";
inline constexpr const char* kNotSwfFile = "这个文件不是SWF文件";
inline constexpr const char* kStatusComplete = "Crack complete!";
inline constexpr const char* kStatusWrong = "wrong";

inline std::string VersionMessage() {
  return std::string("这个FLASH文件版本还不被支持.你可你把他发给我让我来为你解析(") + kContactAddress +
         ")或等待新版本.";
}

// A movie that breaks off before its End tag; `why` says where and how.
inline std::string DamagedMovieMessage(const std::string& why) {
  return "这个SWF文件已损坏（" + why + "），已列出损坏处之前找到的资源。";
}

// Tags whose handler failed were skipped; `first_error` is the first failure's text.
inline std::string SkippedTagsMessage(std::size_t count, const std::string& first_error) {
  return "有 " + std::to_string(count) + " 个标签无法解析，已跳过。第一个错误：" + first_error;
}

}  // namespace quarrimo
