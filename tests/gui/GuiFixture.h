// SPDX-License-Identifier: GPL-3.0-or-later
// GuiFixture: the program's windows with scripted dialogs, and packages of
// pictures drawn here (plain colour fields of distinct sizes), for tests.
#pragma once

// Qt
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

// Local
#include <memory>
#include <stdexcept>
#include <string>

#include "ScriptedDialogs.h"
#include "app/KadrixWindows.h"

namespace kadrix {

class PackageStore;
class TFmain;

class GuiFixture {
 public:
  // Creates the four windows; shows the main window when show is true.
  explicit GuiFixture(bool show = true);
  ~GuiFixture();

  // Size of picture n (1-based) in the packages made here.
  static QSize pictureSize(int n);
  // Writes picture n as a file: a JPEG, or a BMP when bmp is true.
  QString writePicture(int n, bool bmp = false);
  // Writes a picture of pictureSize(n) filled with colour under name in dir:
  // a JPEG, or a BMP when bmp is true.
  QString writeNamed(const QString& name, int n, const QColor& colour, bool bmp = false);
  // Fills the store with count pictures named p01, p02, ... (picture 2 a BMP
  // when withBmp) and shows the package from picture 1, with nothing unsaved.
  void openPackage(int count, bool withBmp = false);

  TFmain& fmain() const;
  KadrixWindows& windows() const { return *windows_; }

  ScriptedDialogs* dialogs;  // owned by the windows
  QTemporaryDir dir;

 private:
  std::unique_ptr<KadrixWindows> windows_;
};

// The control of that objectName inside window (the main window's controls
// are private); raises when there is none, so a test fails loudly.
template <typename T>
T* child(const QObject& window, const char* name) {
  T* found = dynamic_cast<T*>(window.findChild<QObject*>(QString::fromLatin1(name)));
  if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return found;
}

// Triggers the main window's menu item of that text (a test failure when
// there is none).
void trigger(GuiFixture& f, const char* item);
// Plays the password dialog: each showing gets the next text, with OK (or
// the next result when given); past the texts, an empty field.
void scriptPasswords(GuiFixture& f, QStringList texts, QList<int> results = {});
// Triggers a saving item with path as the answer to its save dialog.
void saveAs(GuiFixture& f, const char* item, const QString& path);
// The whole file, empty when it cannot be read.
QByteArray readAll(const QString& path);
// Points the program's user settings at a folder of this test process's own
// (once per process), so test programs run side by side never share the
// folders and packages they remember. The fixture calls it; a test that
// reads or clears the settings before making one calls it first.
void isolateUserSettings();
// The main window's caption as the package line reads it: without Qt's
// unsaved-changes placeholder (isWindowModified() tells that).
QString caption(const QWidget& window);
// The names of the store's pictures, in order.
QStringList names(PackageStore& s);
// The numbers under the strip's five cells, empty texts for empty cells.
QStringList cellNumbers(TFmain& fmain);
// What cellNumbers shows for a strip from first in a package of count.
QStringList expectedNumbers(int first, int count);

}  // namespace kadrix
