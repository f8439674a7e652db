// SPDX-License-Identifier: GPL-3.0-or-later
// QtTranslations: Qt's own texts in Polish.
//
// The stock parts of the windows (the file dialogs, the buttons of message
// boxes, the input box, the progress dialog, --help) speak Polish like the
// rest of the program, whatever the system's language: the catalogue of Qt's
// base module for Polish is loaded from Qt's translations folder
// (QLibraryInfo::TranslationsPath; on Debian it comes with
// qt6-translations-l10n), and the default locale becomes Polish, so dates,
// sizes and numbers in those dialogs are written the Polish way.
#pragma once

class QCoreApplication;

namespace kadrix {

// Installs the Polish catalogue into app and makes Polish the default locale.
// Returns false when the catalogue is not installed; Qt's texts then stay
// English, and the program works all the same.
bool installPolishQtTranslations(QCoreApplication& app);

}  // namespace kadrix
