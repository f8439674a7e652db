// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTranslations.h"

// Qt
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kadrix {

bool installPolishQtTranslations(QCoreApplication& app) {
  const QLocale polish(QLocale::Polish, QLocale::Poland);
  // The default locale becomes Polish before the load, and stays Polish even when the catalogue is
  // missing.
  QLocale::setDefault(polish);
  auto* translator = new QTranslator(&app);
  // QTranslator builds the file name from "qtbase", the "_" prefix and the locale's language, such
  // as qtbase_pl.qm, in Qt's translations folder.
  if (!translator->load(polish, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The translator is parented to app; on failure it is deleted here, so no empty translator is
    // installed.
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace kadrix
