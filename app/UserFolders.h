// SPDX-License-Identifier: GPL-3.0-or-later
// UserFolders: the folders the file dialogs start in and the list of
// packages last opened, kept in the user's settings (how each folder is
// chosen: docs/COMMANDS.md, "Where saves go"). Reads and writes the
// settings only; raises nothing.
#pragma once

// Qt
#include <QString>
#include <QStringList>

namespace kadrix {

class UserFolders {
 public:
  // The folder a new package is offered in: the one last used for
  // packages while it may be written, else the user's pictures or documents
  // folder, else the home folder.
  static QString packageFolder();
  // The folder the open dialog starts in: the one last used for packages,
  // else the samples beside the program (samplesFolder), else packageFolder.
  static QString openFolder(const QString& appDir);
  // The folders the picture dialogs start in: the one last used for adding
  // pictures, and the one last exported to (only while it may be written);
  // the user's pictures folder the first time, else the home folder.
  static QString pictureFolder();
  static QString exportFolder();
  // Whether folder exists and this user may write in it.
  static bool writableFolder(const QString& folder);
  // The folder the open dialog starts in for a program in appDir: the sample
  // packages beside the program, or where they are installed, or empty.
  static QString samplesFolder(const QString& appDir);
  static constexpr const char* kSamplesFolder = "przyklady";

  // The folder of file becomes the one last used for packages, for adding
  // pictures, or for exports.
  static void rememberPackageFolder(const QString& file);
  static void rememberPictureFolder(const QString& file);
  static void rememberExportFolder(const QString& folder);

  // The packages last opened or saved, newest first, at most kRecentCount;
  // files no longer there are dropped from the list as it is read.
  static constexpr int kRecentCount = 8;
  static QStringList recentPackages();
  // Puts path first in that list.
  static void rememberRecent(const QString& path);
};

}  // namespace kadrix
