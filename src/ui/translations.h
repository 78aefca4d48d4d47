// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (the file dialogs' buttons and labels, Yes and No) in the
// user's language.

#include <QLocale>

class QTranslator;

namespace quarrimo {

// Loads Qt's translations for `locale` into the application, or the Chinese
// ones when Qt has none for it (or the locale is "C", as on a bare system):
// every text of ours is Chinese, so Chinese dialogs suit the window better
// than Qt's untranslated English. Returns the translator, which the
// application owns, or nullptr when no translation could be found.
QTranslator* InstallQtTranslations(const QLocale& locale);

}  // namespace quarrimo
