// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file name between Qt's strings and the system's paths, without a detour
// through any code page: UTF-16 on Windows, the file system's bytes elsewhere.

#include <QString>
#include <filesystem>

namespace quarrimo {

std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);

}  // namespace quarrimo
