// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_path.h"

#include <QByteArray>
#include <QFile>

namespace quarrimo {

// Converts file names both ways with matching encodings, wide strings on Windows and QFile's
// encodeName and decodeName elsewhere, so each function undoes the other's conversion.
std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

}  // namespace quarrimo
