// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace quarrimo {

// The translator stays in a unique_ptr until it is installed, so when both loads fail, returning
// nullptr also deletes it. After release() its parent, the application object, is what deletes it.
// The Chinese load runs only if the first one fails.
QTranslator* InstallQtTranslations(const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
      !translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
    return nullptr;
  QCoreApplication::installTranslator(translator.get());
  return translator.release();
}

}  // namespace quarrimo
