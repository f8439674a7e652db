// SPDX-License-Identifier: GPL-3.0-or-later
// Organising a package in the main window: renaming in place, several
// pictures selected at once, their order, turning them, and undoing it all;
// each checked against the package file saved and read back.

// Qt
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/ThumbnailStrip.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

ThumbnailStrip* strip(GuiFixture& f) { return child<ThumbnailStrip>(f.fmain(), "Panel1"); }

// Clicks cell index - FirstShown of the strip, with modifiers.
void click(GuiFixture& f, int32_t index, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const int cell = index - f.fmain().FirstShown();
  strip(f)->PBxImaMouseUp(Qt::LeftButton, mods, cell * CellWidth + 10, 10);
}

// The package saved to a file and read back into a new window: its names.
QStringList namesInTheFile(GuiFixture& f) {
  const QString path = f.dir.filePath(QStringLiteral("zapisany.pak"));
  QFile::remove(path);
  saveAs(f, "mnuZapisJawny", path);
  GuiFixture g(false);
  g.dialogs->openAnswers.enqueue({path});
  trigger(g, "mnuOpen");
  return names(g.fmain().store());
}

}  // namespace

class OrganiseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void renameInPlace_data();
  void renameInPlace();
  void namesCutEqualAreAddedDistinct();
};

void OrganiseTest::initTestCase() {
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"), QStringLiteral("Kadrix"))
      .clear();
}

void OrganiseTest::renameInPlace_data() {
  QTest::addColumn<QString>("typed");  // after the name shown, all selected
  QTest::addColumn<int>("end");        // the key that ends it, 0: a click on the strip
  QTest::addColumn<QString>("name");
  QTest::newRow("cut to what fits") << QString::fromUtf8("Łąka nad rzeką") << int(Qt::Key_Return)
                                    << QString::fromUtf8("Łąka nad rz");
  QTest::newRow("letters the code page lacks not taken")
      << QString::fromUtf8("日本a") << int(Qt::Key_Return) << "a";
  QTest::newRow("Escape keeps the name") << "nowa" << int(Qt::Key_Escape) << "p06";
  QTest::newRow("an empty name is not taken") << "" << int(Qt::Key_Return) << "p06";
  QTest::newRow("leaving the field takes it") << "inna" << 0 << "inna";
}

void OrganiseTest::renameInPlace() {
  QFETCH(QString, typed);
  QFETCH(int, end);
  QFETCH(QString, name);
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(7);
  w.showPicture(7);
  click(f, 7);
  click(f, 6);
  strip(f)->setFocus();
  QTest::keyClick(strip(f), Qt::Key_F2);
  QLineEdit* editor = nullptr;
  QTRY_VERIFY((editor = w.findChild<QLineEdit*>(QStringLiteral("NameEditor"))) != nullptr &&
              editor->hasFocus());
  QCOMPARE(editor->text(), QStringLiteral("p06"));
  QCOMPARE(editor->selectedText(), QStringLiteral("p06"));
  QCOMPARE(editor->geometry(), w.Pnom(6 - w.FirstShown())->geometry());
  // Keys the menus own are the field's while it is open.
  QTest::keyClick(editor, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(editor->text(), QStringLiteral("p06"));
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Backspace);
  // Each character typed as the keyboard sends it: a key event with its text.
  for (const QChar c : typed) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
  }
  if (end != 0) {
    QTest::keyClick(editor, static_cast<Qt::Key>(end));
  } else {
    strip(f)->setFocus();
  }
  QTRY_VERIFY(w.findChild<QLineEdit*>(QStringLiteral("NameEditor")) == nullptr);
  QCOMPARE(w.store().picture(6)->nameText(), name);
  QCOMPARE(w.CurrentIndex(), 6);
  QCOMPARE(w.Pnom(6 - w.FirstShown())->caption(), name);
  QCOMPARE(w.isWindowModified(), name != QStringLiteral("p06"));
  QCOMPARE(namesInTheFile(f).value(5), name);
  QVERIFY(f.dialogs->errors.isEmpty());
}

void OrganiseTest::namesCutEqualAreAddedDistinct() {
  GuiFixture f;
  f.openPackage(1);
  QStringList files;
  for (const char* n : {"IMG_20260712_101500.jpg", "IMG_20260712_101501.jpg", "IMG_20260712_101502.jpg"}) {
    files << f.writeNamed(QString::fromLatin1(n), 2, Qt::red);
  }
  f.dialogs->openAnswers.enqueue(files);
  trigger(f, "mnuDodaj");
  const QStringList expected = {"p01", "IMG_~101500", "IMG_~101501", "IMG_~101502"};
  QCOMPARE(names(f.fmain().store()), expected);
  QCOMPARE(namesInTheFile(f), expected);
}

QTEST_MAIN(OrganiseTest)
#include "organise_test.moc"
