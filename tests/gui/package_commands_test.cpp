// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the "Pakiet" and "Obraz" menus, end to end through the main
// window's menu items with scripted dialogs: new, open, plain and encrypted
// save with the container's carried-over flags; add, insert, delete; export,
// copy and paste.

// Qt
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

// Local
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

#include "GuiFixture.h"
#include "app/Hint.h"
#include "app/PackageCommands.h"
#include "app/QtDialogs.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"
#include "app/UserFolders.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/SpeedButton.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"

using namespace kadrix;

namespace {

// Password given to the encrypted save in refusedKeyWritesNothing. That save must be refused with
// Messages::kRefusedKey and must leave the old package file byte for byte as it was.
const char* const kRefusedKey = "k69185";  // keying leaves an S-box with a repeated entry

// Writes picture n (a plain colour field) under name in the fixture's folder.
QString writeNamed(GuiFixture& f, const QString& name, int n, bool bmp = false) {
  // The hue (n * 53) % 360 gives each picture number its own colour, for example n = 3 gives 159
  // and n = 7 gives 371 % 360 = 11. Saturation and value stay fixed, and bmp asks the fixture for
  // a BMP file instead of a JPEG.
  return f.writeNamed(name, n, QColor::fromHsv((n * 53) % 360, 180, 200), bmp);
}

// Copies the stored bytes of picture index into a QByteArray. Tests can then compare them with
// readAll of a file or join several pictures with +. Indices are 1-based here, as in s.picture().
QByteArray pictureBytes(PackageStore& s, int32_t index) {
  const StoredBytes bytes = s.pictureBytes(index);
  // The cast turns the store's byte pointer into the char pointer that QByteArray takes, and the
  // QByteArray constructor copies the data.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Clicks cell index - FirstShown of the strip.
void select(GuiFixture& f, int32_t index) {
  // The cell is counted from the first picture shown. For example, with FirstShown 5 and index 9
  // the cell is 4, so the click lands at x = 4 * CellWidth + 10, just inside that cell. The index
  // must be on the page shown, or the check below fails.
  const int cell = index - f.fmain().FirstShown();
  child<ThumbnailStrip>(f.fmain(), "Panel1")
      ->PBxImaMouseUp(Qt::LeftButton, Qt::NoModifier, cell * CellWidth + 10, 10);
  // A failing QCOMPARE in a helper returns only from the helper; the test is marked failed, but
  // the caller carries on.
  QCOMPARE(f.fmain().CurrentIndex(), index);
}

// The password dialog, played: the field gets text, then OK or Cancel.
void scriptPassword(GuiFixture& f, const QString& text, int result = TFHaslo::kResultOK) {
  // The script is stored in the fixture and runs later, once for each time the password is asked.
  // So every ask gets the same text and result until another script replaces it.
  TFHaslo* haslo = f.windows().FHaslo;
  // haslo, text and result are captured by value because the lambda outlives this call.
  f.dialogs->passwordScript = [haslo, text, result] {
    // FormShow runs before the text is set, as a real show would, so what the form does on showing
    // cannot overwrite the scripted text.
    haslo->FormShow();
    haslo->Edit1->setText(text);
    return result;
  };
}

// Queues the path as the answer to the next open dialog, then opens through the menu. Callers that
// leave unsaved changes queue a save-changes answer first.
void openFile(GuiFixture& f, const QString& path) {
  f.dialogs->openAnswers.enqueue({path});
  trigger(f, "mnuOpen");
}

// Hidden is included so that a dot file left behind by a save would still show up; NoDotAndDotDot
// drops "." and "..".
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Turns the UTF-8 message constants, which hold Polish letters, into QString for comparison.
QString u8(const char* text) { return QString::fromUtf8(text); }

// What the window shows of the package, besides the store.
struct Shown {
  // In order: window caption, lblPakiet text (package file name), edIlosc (picture count) and
  // edNazwa (name of the selected picture).
  QString caption, label, count, name;
  // Reads the four texts from the window's named children, so that one QCOMPARE checks them all
  // together.
  static Shown of(TFmain& w) {
    return {kadrix::caption(w), child<QLabel>(w, "lblPakiet")->text(), child<QLineEdit>(w, "edIlosc")->text(),
            child<QLineEdit>(w, "edNazwa")->text()};
  }
  // The defaulted == compares the four strings member by member, which is what QCOMPARE needs.
  bool operator==(const Shown&) const = default;
};

}  // namespace

// QTest runs initTestCase once, then init before every test slot. Each *_data slot supplies the
// rows for the slot of the same name without the suffix, and each row runs as a separate case.
class PackageCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void newPackageThenAddSortedWithRefusal();
  void insertAtTheSelection();
  void deleteAskedNoThenYes();
  void selectionFollowsTheChange_data();
  void selectionFollowsTheChange();
  void pictureCommandsIgnoreAnInvalidSelection_data();
  void pictureCommandsIgnoreAnInvalidSelection();
  void copyAndPasteWithinAPackage_data();
  void copyAndPasteWithinAPackage();
  void copyAndPasteAcrossPackages();
  void exportInSourceFormat_data();
  void exportInSourceFormat();
  void exportAsksOnceTheNameIsWhole();
  void foldersAreRemembered();
  void unwritableFolderNeverOffered_data();
  void unwritableFolderNeverOffered();
  void recentPackagesMenu();
  void plainSaveThenReopen();
  void cancelledOpenKeepsUnsavedChanges();
  void encryptedOpenWrongThenRightPassword();
  void refusedKeyWritesNothing();
  void failedSaveKeepsTheOldFile_data();
  void failedSaveKeepsTheOldFile();
  void samplesFolder_data();
  void samplesFolder();
  void pictureDialogShowsAndTakesJpegAndBmp();
};

// Test mode points QStandardPaths at test locations, so the pictures folder used by
// foldersAreRemembered is never the user's real one.
void PackageCommandsTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void PackageCommandsTest::init() {
  // Each test starts as a first run: no folder or package remembered.
  isolateUserSettings();
  // After isolateUserSettings, clears the Kadrix user settings so remembered folders and recent
  // packages from an earlier test cannot change this one.
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"), QStringLiteral("Kadrix"))
      .clear();
}

void PackageCommandsTest::newPackageThenAddSortedWithRefusal() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();

  // An empty answer names no package; adding is refused until one is made.
  trigger(f, "mnuNowy");
  // No input answer is queued, so the name dialog gives nothing and no package is made.
  QCOMPARE(s.packageName(), QString());
  // With no package, the caption is the bare program caption with no path.
  QCOMPARE(caption(w), QString::fromLatin1(TFmain::kCaption));
  trigger(f, "mnuDodaj");
  // Adding with no package shows the refusal message and never opens a file dialog.
  QCOMPARE(f.dialogs->messages, QStringList{u8(PackageCommands::kNoPackageText)});
  QVERIFY(f.dialogs->fileDialogs.isEmpty());
  f.dialogs->messages.clear();

  // pupNowy, the popup counterpart of mnuNowy, takes this queued name.
  f.dialogs->inputAnswers.enqueue(QStringLiteral("zestaw"));
  trigger(f, "pupNowy");
  QCOMPARE(s.packageName(), QStringLiteral("zestaw"));
  // A new package's path is the name plus ".pak" in UserFolders::packageFolder().
  QCOMPARE(w.packagePath(), QDir(UserFolders::packageFolder()).filePath(QStringLiteral("zestaw.pak")));
  // With no pictures, the count is "0" and the selected name shows "brak".
  QCOMPARE(Shown::of(w), (Shown{w.packagePath(), QStringLiteral("zestaw.pak"), QStringLiteral("0"),
                                QStringLiteral("brak")}));
  QCOMPARE(child<QLineEdit>(w, "edRozmiar")->text(), QStringLiteral("Szer/Wys: 0/0"));

  // Sorted without regard to case: "D" after "c", although 'D' < 'c'.
  const QStringList chosen = {
      writeNamed(f, QStringLiteral("b.jpg"), 1), writeNamed(f, QStringLiteral("D.jpg"), 5),
      writeNamed(f, QStringLiteral("A.jpg"), 2), writeNamed(f, QStringLiteral("c.bmp"), 3, true),
      writeNamed(f, u8("zdjęcie.jpeg"), 4)};
  // All five paths form one answer to a single multi-file dialog.
  f.dialogs->openAnswers.enqueue(chosen);
  trigger(f, "mnuDodaj");
  // multiSelects records whether the dialog allowed several files; for adding it must.
  QVERIFY(f.dialogs->multiSelects.last());
  // The refused file is named.
  QCOMPARE(f.dialogs->messages,
           QStringList{QDir::toNativeSeparators(chosen[4]) + '\n' + u8(kUnsupportedPictureText)});
  // Four of the five files stay, so only zdjęcie.jpeg was refused. They are ordered A, b, c, D
  // whatever order they were chosen in.
  QCOMPARE(names(s), (QStringList{"A", "b", "c", "D"}));
  // Picture 3 is "c", written from c.bmp with n = 3, so its size must be pictureSize(3).
  QCOMPARE(s.picture(3)->Kind, 0);
  QCOMPARE(QSize(s.picture(3)->Width, s.picture(3)->Height), GuiFixture::pictureSize(3));
  QCOMPARE(pictureBytes(s, 2), readAll(chosen[0]));  // a JPEG is stored as it is
  // After adding to an empty package, the strip starts at picture 1.
  QCOMPARE(w.FirstShown(), 1);
  // Pnom cells are counted from 0, so cell 2 shows picture FirstShown + 2 = 3, which is "c".
  QCOMPARE(w.Pnom(2)->caption(), QStringLiteral("c"));
  // The last picture added is selected.
  QCOMPARE(Shown::of(w),
           (Shown{w.packagePath(), QStringLiteral("zestaw.pak"), QStringLiteral("4"), QStringLiteral("D")}));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::insertAtTheSelection() {
  GuiFixture f;
  f.openPackage(5);
  PackageStore& s = f.fmain().store();
  // Size of the data block before inserting; the new picture's bytes must start exactly there.
  const int64_t dataSize = int64_t(s.dataBlock().size());
  // Inserting goes before the selected picture, here p03.
  select(f, 3);
  const QString picked = writeNamed(f, QStringLiteral("nowy.jpg"), 9);
  f.dialogs->openAnswers.enqueue({picked});
  trigger(f, "mnuWstaw");
  QVERIFY(!f.dialogs->multiSelects.last());  // one picture is inserted: one file chosen
  // p03 to p05 each move one place later to make room at index 3.
  QCOMPARE(names(s), (QStringList{"p01", "p02", "nowy", "p03", "p04", "p05"}));
  // The entry sits at index 3, but its bytes are added at the end of the block, not between p02
  // and p03.
  QCOMPARE(int64_t{s.picture(3)->Offset}, dataSize);  // appended to the data block
  QCOMPARE(pictureBytes(s, 3), readAll(picked));
  QCOMPARE(f.fmain().CurrentIndex(), 3);  // the new picture
  QCOMPARE(f.fmain().Pnom(2)->caption(), QStringLiteral("nowy"));
  // Lbnum(3) is cell 3 of a strip starting at 1, so it shows picture number 4, now p03.
  QCOMPARE(f.fmain().Lbnum(3)->text(), QStringLiteral("4"));
  QCOMPARE(child<QLineEdit>(f.fmain(), "edIlosc")->text(), QStringLiteral("6"));
}

void PackageCommandsTest::deleteAskedNoThenYes() {
  GuiFixture f;
  f.openPackage(4);
  PackageStore& s = f.fmain().store();
  // Bytes of p03, which must be found at index 2 once p02 is gone.
  const QByteArray third = pictureBytes(s, 3);
  select(f, 2);
  // The confirmation is answered No: nothing is removed.
  f.dialogs->confirmAnswers.enqueue(false);
  trigger(f, "mnuUsun");
  QCOMPARE(f.dialogs->confirmations, QStringList{u8("Potwierdź, że mam usunąć obraz p02?")});
  QCOMPARE(s.count(), 4);

  f.dialogs->confirmAnswers.enqueue(true);
  trigger(f, "pupUsun");
  QCOMPARE(names(s), (QStringList{"p01", "p03", "p04"}));
  QCOMPARE(pictureBytes(s, 2), third);
  // The block equals the sum of the remaining sizes, so the deleted bytes are removed and leave no
  // gap.
  QCOMPARE(int64_t(s.dataBlock().size()),
           int64_t{s.picture(1)->Size} + s.picture(2)->Size + s.picture(3)->Size);
  QCOMPARE(f.fmain().CurrentIndex(), 2);  // its neighbour, p03
  QCOMPARE(child<QLineEdit>(f.fmain(), "edNazwa")->text(), QStringLiteral("p03"));
  QCOMPARE(child<QLineEdit>(f.fmain(), "edIlosc")->text(), QStringLiteral("3"));

  // Down to nothing: the empty package shows the empty details.
  for (int i = 0; i < 3; ++i) {
    f.dialogs->confirmAnswers.enqueue(true);
    trigger(f, "mnuUsun");
  }
  QCOMPARE(s.count(), 0);
  // Removing the last picture also empties the data block.
  QCOMPARE(int64_t(s.dataBlock().size()), int64_t{0});
  QCOMPARE(child<QLineEdit>(f.fmain(), "edNazwa")->text(), QStringLiteral("brak"));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::selectionFollowsTheChange_data() {
  // Columns: package size, picture clicked (0 means none), the menu item, files answered, then the
  // expected current picture and first picture shown.
  QTest::addColumn<int>("count");     // pictures in the package
  QTest::addColumn<int>("selected");  // clicked before the command
  QTest::addColumn<QString>("item");
  QTest::addColumn<int>("added");  // files chosen in the dialog
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("first");
  // 7 + 3 = 10 pictures. The last added, 10, is selected with the strip starting at 6, so it sits
  // in cell 10 - 6 = 4.
  QTest::newRow("add three to seven: the last page, the last added") << 7 << 2 << "mnuDodaj" << 3 << 10 << 6;
  QTest::newRow("add to an empty package") << 0 << 0 << "mnuDodaj" << 2 << 2 << 1;
  QTest::newRow("insert on the page shown") << 4 << 3 << "mnuWstaw" << 1 << 3 << 1;
  QTest::newRow("delete: the next picture") << 4 << 2 << "mnuUsun" << 0 << 2 << 1;
  QTest::newRow("delete the last: the one before") << 4 << 4 << "mnuUsun" << 0 << 3 << 1;
  // Deleting picture 9 of 9 while the strip starts at 5 selects 8 and keeps the strip at 5.
  QTest::newRow("delete the last of a late page") << 9 << 9 << "mnuUsun" << 0 << 8 << 5;
}

void PackageCommandsTest::selectionFollowsTheChange() {
  QFETCH(int, count);
  QFETCH(int, selected);
  QFETCH(QString, item);
  QFETCH(int, added);
  QFETCH(int, current);
  QFETCH(int, first);
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(count);
  // select only clicks cells on the page shown, so a picture past 5 is scrolled into view first.
  if (selected > 5) w.showPicture(selected);
  if (selected > 0) select(f, selected);
  QVERIFY(!w.isWindowModified());
  QStringList files;
  for (int n = 0; n < added; ++n) files << writeNamed(f, QStringLiteral("n%1.jpg").arg(n), 20 + n);
  // Delete rows choose no files and queue no open answer.
  if (!files.isEmpty()) f.dialogs->openAnswers.enqueue(files);
  // A Yes is queued for every row; only the delete rows use it.
  f.dialogs->confirmAnswers.enqueue(true);
  trigger(f, item.toLatin1().constData());
  QCOMPARE(w.CurrentIndex(), current);
  QCOMPARE(w.FirstShown(), first);
  // The highlighted cell is the current picture's place on the page, current - first.
  QCOMPARE(child<ThumbnailStrip>(w, "Panel1")->frameCell(), current - first);
  QCOMPARE(child<QLineEdit>(w, "edNazwa")->text(), w.store().picture(current)->nameText());
  // The caption marks the change until the package is saved.
  QVERIFY(w.windowTitle().endsWith(QStringLiteral("[*]")));
  QVERIFY(w.isWindowModified());
  // A plain save clears the modified state and puts the saved path in the caption.
  saveAs(f, "mnuZapisJawny", f.dir.filePath(QStringLiteral("zapis.pak")));
  QVERIFY(!w.isWindowModified());
  QCOMPARE(caption(w), f.dir.filePath(QStringLiteral("zapis.pak")));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::pictureCommandsIgnoreAnInvalidSelection_data() {
  QTest::addColumn<QString>("item");
  // Each of these four commands acts on the selected picture; adding (mnuDodaj) needs no selection
  // and is not listed.
  for (const char* item : {"mnuWstaw", "mnuUsun", "mnuZapisz", "mnuKopiuj"})
    QTest::newRow(item) << QString::fromLatin1(item);
}

void PackageCommandsTest::pictureCommandsIgnoreAnInvalidSelection() {
  QFETCH(QString, item);
  GuiFixture f;
  f.openPackage(2);
  // With 2 pictures, index 3 points at an empty cell.
  f.fmain().setCurrentIndex(3);  // an empty cell beyond the last picture
  trigger(f, item.toLatin1().constData());
  QCOMPARE(f.fmain().store().count(), 2);
  QVERIFY(f.dialogs->fileDialogs.isEmpty());
  QVERIFY(f.dialogs->confirmations.isEmpty());
  QVERIFY(f.dialogs->messages.isEmpty());
  // A copy from an invalid selection must leave the clipboard empty.
  QVERIFY(f.fmain().packageCommands->clipboard().paste().empty());
}

void PackageCommandsTest::copyAndPasteWithinAPackage_data() {
  QTest::addColumn<bool>("bmp");
  // The jpeg row copies picture 3; the bmp row copies picture 2, which came from a BMP file.
  QTest::newRow("jpeg") << false;
  QTest::newRow("bmp") << true;
}

void PackageCommandsTest::copyAndPasteWithinAPackage() {
  QFETCH(bool, bmp);
  GuiFixture f;
  f.openPackage(4, true);  // picture 2 came from a BMP file
  PackageStore& s = f.fmain().store();
  const int32_t source = bmp ? 2 : 3;
  // The record is copied by value before pasting, because pasting shifts the entries and the
  // pointer would then refer to another picture.
  const TImageRecord copied = *s.picture(source);
  const QByteArray copiedBytes = pictureBytes(s, source);
  // The files in appDir before copying, to check that copying writes no file there.
  const QStringList filesBefore = filesIn(f.fmain().appDir());
  select(f, source);
  trigger(f, "mnuKopiuj");
  QCOMPARE(filesIn(f.fmain().appDir()), filesBefore);  // the copy is in memory only

  // Pasting at 2 puts the copy before p02, so p02 moves to 3.
  select(f, 2);
  trigger(f, "pupWklej");
  QCOMPARE(s.count(), 5);
  const TImageRecord& pasted = *s.picture(2);
  // The pasted name is the copied name plus "2", for example p03 becomes "p032".
  QCOMPARE(pasted.nameText(), copied.nameText() + "2");
  QCOMPARE(pasted.Kind, copied.Kind);
  QCOMPARE(QSize(pasted.Width, pasted.Height), QSize(copied.Width, copied.Height));
  QCOMPARE(s.picture(3)->nameText(), QStringLiteral("p02"));
  // The pasted bytes end exactly at the end of the data block, so they were added at the end.
  QCOMPARE(int64_t{pasted.Offset} + pasted.Size, int64_t(s.dataBlock().size()));
  // The stored bytes come back as they were, a picture from a BMP too (it
  // is not encoded again).
  QCOMPARE(pictureBytes(s, 2), copiedBytes);

  // Pasted as often as asked, with the same name each time.
  select(f, 2);
  // A second paste from the same clipboard adds another copy and does not add a second suffix.
  trigger(f, "mnuWklej");
  QCOMPARE(s.count(), 6);
  QCOMPARE(s.picture(2)->nameText(), copied.nameText() + "2");
  QCOMPARE(pictureBytes(s, 2), copiedBytes);
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::copyAndPasteAcrossPackages() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(8);
  // Ajouter adds a ninth picture straight through the store and returns its index, 9. That picture
  // is never saved.
  QCOMPARE(s.Ajouter(writeNamed(f, QStringLiteral("abcdefghijk_lato.jpg"), 9)), 9);
  // Moves the strip to its last page so that picture 9 is shown and select can click it.
  child<ThumbnailStrip>(w, "Panel1")
      ->SBdroiteClick(child<SpeedButton>(w, "SBDdeb"));  // last page: pictures 5..9
  select(f, 9);
  const QByteArray copiedBytes = pictureBytes(s, 9);
  trigger(f, "mnuKopiuj");

  // Another package, empty, its strip left at the old page: the copy becomes
  // its picture 1 and is shown.
  f.dialogs->saveChangesAnswers.enqueue(SaveChangesAnswer::Discard);  // picture 9 was never saved
  f.dialogs->inputAnswers.enqueue(QStringLiteral("drugi"));
  // The new package is empty, but the strip was left on the old late page.
  trigger(f, "mnuNowy");
  // Pasting into the empty package needs no selection.
  trigger(f, "mnuWklej");
  // Across packages the stored name is kept, with no "2" added as in a paste within a package.
  QCOMPARE(names(s), QStringList{"abcdefghijk"});
  QCOMPARE(pictureBytes(s, 1), copiedBytes);
  // The strip goes back to picture 1 so the pasted picture is visible.
  QCOMPARE(w.FirstShown(), 1);
  QCOMPARE(w.Pnom(0)->caption(), QStringLiteral("abcdefghijk"));
  QCOMPARE(child<QLineEdit>(w, "edNazwa")->text(), QStringLiteral("abcdefghijk"));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::exportInSourceFormat_data() {
  QTest::addColumn<int>("picture");  // 1 from a JPEG file, 2 from a BMP file
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::addColumn<bool>("bmp");  // the bytes written
  // With no extension typed, the picture's own format is added: a JPEG gets ".jpg", a BMP gets
  // ".bmp".
  QTest::newRow("jpeg, no extension") << 1 << "obraz"
                                      << "obraz.jpg" << false;
  QTest::newRow("bmp, no extension") << 2 << "obraz"
                                     << "obraz.bmp" << true;
  // The extension typed chooses the format, never the other one under it.
  QTest::newRow("bmp under .jpg: its JPEG") << 2 << "obraz.jpg"
                                            << "obraz.jpg" << false;
  QTest::newRow("bmp under .JPEG") << 2 << "obraz.JPEG"
                                   << "obraz.JPEG" << false;
  QTest::newRow("jpeg under .bmp: its pixels") << 1 << "obraz.bmp"
                                               << "obraz.bmp" << true;
  // ".png" is neither format, so it stays part of the name and the own extension is added after
  // it.
  QTest::newRow("another extension kept, own added") << 1 << "obraz.png"
                                                     << "obraz.png.jpg" << false;
  // The dot in the folder name kat.alog is not taken as an extension, so ".jpg" is still added to
  // obraz.
  QTest::newRow("dot in a folder") << 1 << "kat.alog/obraz"
                                   << "kat.alog/obraz.jpg" << false;
}

void PackageCommandsTest::exportInSourceFormat() {
  QFETCH(int, picture);
  QFETCH(QString, typed);
  QFETCH(QString, written);
  QFETCH(bool, bmp);
  GuiFixture f;
  f.openPackage(2, true);
  // Needed only by the "dot in a folder" row, which writes into this folder.
  QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("kat.alog")));
  PackageStore& s = f.fmain().store();
  select(f, picture);
  // Answers the save dialog with the typed name, relative to the fixture folder.
  saveAs(f, "mnuZapisz", f.dir.filePath(typed));
  // The picture's own format first, its name offered.
  const FileDialogSpec& asked = f.dialogs->fileDialogs.last();
  const QString jpegFilter = QStringLiteral("Plik Jpeg  (*.JPG lub *.JPEG)|*.jpg;*.jpeg");
  const QString bmpFilter = QStringLiteral("Plik graficzny .BMP|*.bmp");
  // The picture's own format comes first: JPEG then BMP for picture 1, BMP then JPEG for picture
  // 2.
  QCOMPARE(asked.filter, picture == 1 ? jpegFilter + '|' + bmpFilter : bmpFilter + '|' + jpegFilter);
  // The name offered is the picture's name with its own extension, for example p02.bmp.
  QCOMPARE(QFileInfo(asked.fileName).fileName(), picture == 1 ? "p01.jpg" : "p02.bmp");
  // The dialog itself never asks before replacing; the command asks once the extension is added
  // (see the next test).
  QVERIFY(!asked.askBeforeReplacing);
  const QByteArray bytes = readAll(f.dir.filePath(written));
  if (bmp) {
    // A BMP is written from the pixels, so only its "BM" signature and its size are checked.
    QVERIFY(bytes.startsWith("BM"));
    QCOMPARE(QImage::fromData(bytes, "bmp").size(), GuiFixture::pictureSize(picture));
  } else {
    // A JPEG is written as the exact stored bytes.
    QCOMPARE(bytes, pictureBytes(s, picture));
  }
  // When an extension was added, no file appears under the name as typed.
  if (typed != written) QVERIFY(!QFileInfo::exists(f.dir.filePath(typed)));
  // The next export starts in the folder written to.
  trigger(f, "pupZapis");
  QCOMPARE(f.dialogs->fileDialogs.last().initialDir, QFileInfo(f.dir.filePath(written)).absolutePath());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::exportAsksOnceTheNameIsWhole() {
  GuiFixture f;
  f.openPackage(2, true);
  const QString existing = f.dir.filePath(QStringLiteral("swin.bmp"));
  QFile file(existing);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // Old contents that must survive a refused replace.
  file.write("stary");
  file.close();
  select(f, 2);
  // "swin" becomes "swin.bmp", which is there: asked, refused, untouched.
  f.dialogs->confirmAnswers.enqueue(false);
  saveAs(f, "mnuZapisz", f.dir.filePath(QStringLiteral("swin")));
  QCOMPARE(f.dialogs->confirmations,
           QStringList{u8(Messages::kReplacePictureFile).arg(QDir::toNativeSeparators(existing))});
  QCOMPARE(readAll(existing), QByteArray("stary"));
  f.dialogs->confirmAnswers.enqueue(true);
  saveAs(f, "mnuZapisz", f.dir.filePath(QStringLiteral("swin")));
  // After Yes, the file is replaced by a BMP.
  QVERIFY(readAll(existing).startsWith("BM"));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::foldersAreRemembered() {
  GuiFixture f;
  TFmain& w = f.fmain();
  // In test mode this is a test pictures folder. It is created so the dialogs can start in it.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QVERIFY(QDir().mkpath(pictures));
  f.openPackage(2);
  // The first time: the pictures folder for pictures and exports.
  trigger(f, "mnuDodaj");
  QCOMPARE(f.dialogs->fileDialogs.last().initialDir, pictures);
  trigger(f, "mnuZapisz");
  QCOMPARE(f.dialogs->fileDialogs.last().initialDir, pictures);

  QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("zdjecia")));
  QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("wyjscie")));
  // A picture in a subfolder, so the remembered folder for pictures becomes zdjecia.
  const QString picked = writeNamed(f, QStringLiteral("zdjecia/nowe.jpg"), 7);
  f.dialogs->openAnswers.enqueue({picked});
  trigger(f, "mnuDodaj");
  // Exporting into wyjscie makes it the remembered export folder.
  saveAs(f, "mnuZapisz", f.dir.filePath(QStringLiteral("wyjscie/x")));
  // Saving the package records its folder and puts album.pak first among recent packages.
  saveAs(f, "mnuZapisJawny", f.dir.filePath(QStringLiteral("album.pak")));

  // A new window (a new run) starts where the last one left off.
  GuiFixture g;
  g.openPackage(1);
  trigger(g, "mnuWstaw");
  // Inserting starts in the same remembered folder as adding.
  QCOMPARE(g.dialogs->fileDialogs.last().initialDir, f.dir.filePath(QStringLiteral("zdjecia")));
  trigger(g, "mnuZapisz");
  QCOMPARE(g.dialogs->fileDialogs.last().initialDir, f.dir.filePath(QStringLiteral("wyjscie")));
  g.dialogs->saveChangesAnswers.enqueue(SaveChangesAnswer::Discard);
  trigger(g, "mnuOpen");
  // The open dialog starts in the folder of the last package saved.
  QCOMPARE(g.dialogs->fileDialogs.last().initialDir, f.dir.path());
  QCOMPARE(UserFolders::recentPackages().value(0), f.dir.filePath(QStringLiteral("album.pak")));
  Q_UNUSED(w);
}

void PackageCommandsTest::unwritableFolderNeverOffered_data() {
  QTest::addColumn<bool>("locked");  // else the folder is gone since the open
  // locked makes the folder read-only; the other row removes the folder after the package is
  // opened from it.
  QTest::newRow("a folder the user may not write") << true;
  QTest::newRow("a folder gone since") << false;
}

void PackageCommandsTest::unwritableFolderNeverOffered() {
  QFETCH(bool, locked);
  // The superuser can write even to a read-only folder, so the locked case cannot be tested as
  // root.
  if (locked && ::geteuid() == 0) QSKIP("the superuser may write in every folder");
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(2);
  const QString folder = f.dir.filePath(QStringLiteral("przyklady"));
  QVERIFY(QDir().mkpath(folder));
  const QString sample = QDir(folder).filePath(QStringLiteral("wzor.pak"));
  // The sample is saved there so that it can be opened from that folder.
  saveAs(f, "mnuZapisJawny", sample);
  // Owner read and execute only, so the folder can be listed and entered but not written.
  if (locked) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  openFile(f, sample);
  QCOMPARE(caption(w), sample);
  if (!locked) QVERIFY(QDir(folder).removeRecursively());
  // No answer is queued, so the save is cancelled; only the file name it offered is checked.
  trigger(f, "mnuZapisJawny");  // cancelled: only what it offers counts
  const QString offered = f.dialogs->fileDialogs.last().fileName;
  QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("wzor.pak"));
  // The file name is kept, but the folder is changed to one the user can write.
  QVERIFY(!offered.startsWith(folder));
  QVERIFY(UserFolders::writableFolder(QFileInfo(offered).absolutePath()));
  // The open dialog still starts there while it is there: reading is allowed.
  trigger(f, "mnuOpen");
  // The open dialog starts in the locked folder, which still exists and can be read. It never
  // starts in the removed one.
  QCOMPARE(f.dialogs->fileDialogs.last().initialDir == folder, locked);
  // Restores write permission so QTemporaryDir can delete the folder at the end.
  if (locked) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::recentPackagesMenu() {
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(1);
  QStringList saved;
  // One save more than the list holds, so the oldest entry is pushed out.
  for (int i = 1; i <= UserFolders::kRecentCount + 1; ++i) {
    // prepend keeps saved newest first, the same order as recentPackages.
    saved.prepend(f.dir.filePath(QStringLiteral("a%1.pak").arg(i)));
    saveAs(f, "mnuZapisJawny", saved.constFirst());
  }
  // A recent file that no longer exists is left out of the list.
  QVERIFY(QFile::remove(saved[2]));  // gone: dropped from the list
  // The list keeps the kRecentCount newest entries, minus the one just removed.
  QStringList expected = saved.mid(0, UserFolders::kRecentCount);
  expected.removeAt(2);
  QCOMPARE(UserFolders::recentPackages(), expected);

  auto* menu = child<QMenu>(w, "mnuOstatnieMenu");
  // Emitting aboutToShow fills the menu, as opening it would.
  emit menu->aboutToShow();
  const QList<QAction*> items = menu->actions();
  QCOMPARE(items.size(), expected.size());
  // Items are numbered from 1 with an accelerator, so items[1] reads "&2 " and then the native
  // path.
  QCOMPARE(items[1]->text(), QStringLiteral("&2 ") + QDir::toNativeSeparators(expected[1]));
  QVERIFY(!Hint::of(items[1]).isEmpty());
  // Nothing is unsaved, so the package opens without a save-changes question.
  items[1]->trigger();  // nothing unsaved: opened at once
  QCOMPARE(w.packagePath(), expected[1]);
  // Opening from the menu moves that package to the front of the list.
  QCOMPARE(UserFolders::recentPackages().value(0), expected[1]);
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::plainSaveThenReopen() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  // No fixed-name file may appear in the current folder while opening.
  QTemporaryDir cwd;
  const QString oldCwd = QDir::currentPath();
  QVERIFY(QDir::setCurrent(cwd.path()));

  f.openPackage(3, true);
  // Records and bytes are copied before saving so that the reopened package can be compared with
  // them.
  const std::vector<TImageRecord> records(s.records().begin(), s.records().end());
  const QByteArray data = pictureBytes(s, 1) + pictureBytes(s, 2) + pictureBytes(s, 3);
  const QString path = f.dir.filePath(QStringLiteral("wakacje.pak"));
  // A package not saved yet is offered as its name plus ".pak" in the package folder.
  const QString offered = QDir(UserFolders::packageFolder()).filePath(QStringLiteral("test.pak"));
  saveAs(f, "mnuZapisJawny", path);
  QCOMPARE(f.dialogs->fileDialogs.last().fileName, offered);
  // The filter string lists label and pattern pairs, all separated by '|'.
  QCOMPARE(f.dialogs->fileDialogs.last().filter,
           QStringLiteral("Plik pakietu (*.pak)|*.pak|Dowolny plik (*.*)|*.*"));
  QCOMPARE(Shown::of(w).caption, path);
  QCOMPARE(Shown::of(w).label, QStringLiteral("wakacje.pak"));

  // Flags, then the entries block with its one entry: the inner package.
  const MemoryStream inner = s.WritePackage();
  QByteArray expected("\x20\x20\x01\x02\x03\x04\x05\x06\x07\x08\x01\x00\x00\x00\x07\x00k#z5i3t", 23);
  // The size of the inner package is added as four bytes, lowest first; for example 0x1234 gives
  // 34 12 00 00.
  const auto size = static_cast<uint32_t>(inner.size());
  for (int i = 0; i < 4; ++i) expected.append(static_cast<char>((size >> (8 * i)) & 0xFF));
  // The inner package bytes come last, so the whole file is checked byte for byte.
  expected.append(reinterpret_cast<const char*>(inner.data()), inner.size());
  QCOMPARE(readAll(path), expected);

  // Switching to another package first means the open below must really reload everything from the
  // file.
  f.dialogs->inputAnswers.enqueue(QStringLiteral("inny"));
  trigger(f, "mnuNowy");
  openFile(f, path);
  const FileDialogSpec& open = f.dialogs->fileDialogs.last();
  // The open filter differs from the save filter: its label shows *.PAK.
  QCOMPARE(open.filter, QStringLiteral("Plik pakietu (*.PAK)|*.pak|Dowolny plik (*.*)|*.*"));
  QCOMPARE(open.filterIndex, 1);
  QCOMPARE(open.initialDir, f.dir.path());  // the folder last saved to
  QVERIFY(std::equal(records.begin(), records.end(), s.records().begin(), s.records().end()));
  const std::vector<uint8_t> block = s.dataBlock().toVector();
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())),
           data);
  // The package name is the base name of the file opened.
  QCOMPARE(s.packageName(), QStringLiteral("wakacje"));
  QCOMPARE(Shown::of(w),
           (Shown{path, QStringLiteral("wakacje.pak"), QStringLiteral("3"), QStringLiteral("p01")}));
  QCOMPARE(w.Pnom(1)->caption(), QStringLiteral("p02"));
  // Opening left no file in the current folder.
  QVERIFY(filesIn(cwd.path()).isEmpty());

  // The save dialogs now offer the package's own file.
  trigger(f, "mnuZapisJawny");
  QCOMPARE(f.dialogs->fileDialogs.last().fileName, path);
  QVERIFY(f.dialogs->errors.isEmpty());
  QVERIFY(QDir::setCurrent(oldCwd));
}

void PackageCommandsTest::cancelledOpenKeepsUnsavedChanges() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(3);
  const QString path = f.dir.filePath(QStringLiteral("album.pak"));
  saveAs(f, "mnuZapisJawny", path);
  f.dialogs->confirmAnswers.enqueue(true);
  // Deleting without saving leaves the package modified.
  trigger(f, "mnuUsun");  // not saved
  const Shown before = Shown::of(w);
  // No open answer is queued, so the dialog is cancelled and the modified package must stay as it
  // is.
  trigger(f, "mnuOpen");  // cancelled
  QCOMPARE(s.count(), 2);
  QCOMPARE(w.packagePath(), path);
  QCOMPARE(Shown::of(w), before);
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::encryptedOpenWrongThenRightPassword() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(2);
  const QString path = f.dir.filePath(QStringLiteral("tajne.pak"));
  // Two answers: the password and its repeat.
  scriptPasswords(f, {QStringLiteral("sezam"), QStringLiteral("sezam")});
  saveAs(f, "mnuZapisTajny", path);
  // The first two bytes must be those of an encrypted package, not the plain ones checked in
  // plainSaveThenReopen.
  QCOMPARE(readAll(path).left(2), QByteArray("\x20\x2A"));

  // Anuluj ends the open quietly; nothing is tried.
  f.openPackage(4);
  const QStringList before = names(s);
  // One scripted ask, ended with Anuluj (Cancel).
  scriptPasswords(f, {QStringLiteral("sezam")}, {TFHaslo::kResultCancel});
  openFile(f, path);
  QVERIFY(f.dialogs->messages.isEmpty());
  QCOMPARE(names(s), before);
  QCOMPARE(child<QLineEdit>(w, "edIlosc")->text(), QStringLiteral("4"));

  // A wrong password is asked for again within the same open.
  scriptPasswords(f, {QStringLiteral("zle"), QStringLiteral("sezam")});
  openFile(f, path);
  QVERIFY(f.dialogs->messages.isEmpty());
  QCOMPARE(names(s), (QStringList{"p01", "p02"}));
  // After opening, the document keeps the protection mode and the key it was read with.
  QCOMPARE(w.document().protection().mode, PackageDocument::Protection::Mode::Compatible);
  QCOMPARE(w.document().protection().key.view(), std::string_view("sezam"));
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::refusedKeyWritesNothing() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(3);
  const QString path = f.dir.filePath(QStringLiteral("stary.pak"));
  saveAs(f, "mnuZapisJawny", path);
  const QByteArray old = readAll(path);
  // The folder listing and the picture bytes before the refused save; the save must change
  // neither.
  const QStringList filesBefore = filesIn(f.dir.path());
  const QByteArray data = pictureBytes(s, 1) + pictureBytes(s, 2) + pictureBytes(s, 3);

  // scriptPassword gives the same text to every ask, so both the entry and the repeat get this
  // key.
  scriptPassword(f, QString::fromLatin1(kRefusedKey));
  saveAs(f, "mnuZapisTajny", path);
  QCOMPARE(f.dialogs->messages, QStringList{u8(Messages::kRefusedKey)});
  QVERIFY(f.dialogs->errors.isEmpty());
  QCOMPARE(readAll(path), old);
  // No temporary or partial file remains next to the package.
  QCOMPARE(filesIn(f.dir.path()), filesBefore);
  QCOMPARE(pictureBytes(s, 1) + pictureBytes(s, 2) + pictureBytes(s, 3), data);

  scriptPassword(f, QStringLiteral("dobre"));
  saveAs(f, "mnuZapisTajny", path);
  // The count is still 1: the good save added no message.
  QCOMPARE(f.dialogs->messages.size(), 1);
  QCOMPARE(readAll(path).left(2), QByteArray("\x20\x2A"));
  // The "dobre" script is still in place and answers this open's password question.
  openFile(f, path);
  QCOMPARE(s.count(), 3);
  QCOMPARE(pictureBytes(s, 1) + pictureBytes(s, 2) + pictureBytes(s, 3), data);
  QVERIFY(f.dialogs->errors.isEmpty());
}

void PackageCommandsTest::failedSaveKeepsTheOldFile_data() {
  QTest::addColumn<bool>("readOnlyFolder");
  // The error text starts with the Polish message filled in with the file path.
  QTest::addColumn<QString>("reported");  // the start of the error shown, in Polish, naming the file
  QTest::newRow("read-only folder") << true
                                    << QString::fromUtf8("Nie mogę utworzyć pliku \"%1\": brak uprawnień");
  QTest::newRow("write fails midway")
      << false << QString::fromUtf8("Nie mogę zapisać pliku \"%1\": plik jest za duży");
}

void PackageCommandsTest::failedSaveKeepsTheOldFile() {
  QFETCH(bool, readOnlyFolder);
  QFETCH(QString, reported);
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(3);
  const QString folder = f.dir.filePath(QStringLiteral("pakiety"));
  QVERIFY(QDir().mkdir(folder));
  const QString path = folder + QStringLiteral("/album.pak");
  saveAs(f, "mnuZapisJawny", path);
  const QByteArray old = readAll(path);
  QVERIFY(!old.isEmpty());

  // Deleting one picture makes the next save differ from the file on disk.
  f.dialogs->confirmAnswers.enqueue(true);
  trigger(f, "mnuUsun");
  const QByteArray data = pictureBytes(s, 1) + pictureBytes(s, 2);

  // The file size limit and the SIGXFSZ handler are saved so they can be restored after the save.
  rlimit savedLimit{};
  getrlimit(RLIMIT_FSIZE, &savedLimit);
  // Writing past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. Ignoring it makes
  // the write fail with an error instead.
  auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (readOnlyFolder) {
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // A user who may write anywhere cannot be refused by permissions.
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      QSKIP("the folder stays writable for this user");
    }
  } else {
    rlimit small = savedLimit;
    // 1024 bytes is the limit for the save that must fail; the old file is known to be non-empty.
    small.rlim_cur = 1024;  // the new file cannot grow past 1 KiB
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
  }
  saveAs(f, "mnuZapisJawny", path);
  // The limit, handler and permissions are restored before any check, so a failed check cannot
  // leave them changed for later tests.
  setrlimit(RLIMIT_FSIZE, &savedLimit);
  std::signal(SIGXFSZ, savedHandler);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QCOMPARE(f.dialogs->errors.size(), 1);
  QVERIFY2(f.dialogs->errors[0].contains(path), qPrintable(f.dialogs->errors[0]));
  // The row's message filled in with the path must start the error text.
  QVERIFY2(f.dialogs->errors[0].startsWith(reported.arg(path)), qPrintable(f.dialogs->errors[0]));
  QCOMPARE(readAll(path), old);
  // No temporary file is left in the package folder.
  QCOMPARE(filesIn(folder), QStringList{"album.pak"});
  // The package in memory is whole, and a later save writes it.
  QCOMPARE(s.count(), 2);
  QCOMPARE(pictureBytes(s, 1) + pictureBytes(s, 2), data);
  // With the limits removed, the same save succeeds and adds no new error.
  saveAs(f, "mnuZapisJawny", path);
  QCOMPARE(f.dialogs->errors.size(), 1);
  openFile(f, path);
  // The reopened file holds the package after the deletion, without p01.
  QCOMPARE(names(s), (QStringList{"p02", "p03"}));
}

void PackageCommandsTest::samplesFolder_data() {
  QTest::addColumn<QString>("made");
  QTest::addColumn<QString>("found");
  // Each row makes one folder under a temporary root. found is where the lookup must point, or
  // empty if it must find nothing.
  QTest::newRow("beside the program") << "bin/przyklady"
                                      << "bin/przyklady";
  QTest::newRow("installed") << "share/kadrix/przyklady"
                             << "share/kadrix/przyklady";
  // Only share/kadrix exists, with no przyklady inside, so nothing is found.
  QTest::newRow("none") << "share/kadrix"
                        << "";
}

void PackageCommandsTest::samplesFolder() {
  QFETCH(QString, made);
  QFETCH(QString, found);
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
  QVERIFY(QDir(dir.path()).mkpath(made));
  // The program's folder is passed with a trailing slash, as bin/ under the temporary root.
  const QString result = UserFolders::samplesFolder(dir.filePath(QStringLiteral("bin/")));
  QCOMPARE(result, found.isEmpty() ? QString() : dir.filePath(found));
}

// The real dialog: BMP files are offered beside JPEG ones, and names typed
// together are all chosen, BMP ones included.
void PackageCommandsTest::pictureDialogShowsAndTakesJpegAndBmp() {
  GuiFixture f;
  TFmain& w = f.fmain();
  // Each name filter is the label the dialog shows, then the patterns it
  // filters by (hidden).
  const QStringList filters = QtDialogs::nameFilters(w.packageCommands->pictures().OPDlg.filter);
  // True if some filter has this label, followed by the opening of its patterns.
  const auto offers = [&filters](const char* label) {
    return std::any_of(filters.begin(), filters.end(),
                       [label](const QString& f) { return f.startsWith(QString::fromUtf8(label) + " ("); });
  };
  QVERIFY2(offers("Plik graficzny .JPG (*.jpg *.jpeg)"), qPrintable(filters.join('|')));
  // The first filter, the one selected when the dialog opens, must match both JPEG and BMP files.
  QVERIFY2(filters.constFirst().contains(QStringLiteral("*.jpg")) &&
               filters.constFirst().contains(QStringLiteral("*.bmp")),
           qPrintable(filters.join('|')));
  QVERIFY(offers("Plik graficzny .BMP (*.bmp)"));

  const QString bmp = writeNamed(f, QStringLiteral("c.bmp"), 3, true);
  const QString jpg = writeNamed(f, QStringLiteral("a.jpg"), 1);
  QtDialogs dialogs(&w, f.windows().FHaslo, [] { return false; });
  FileDialogSpec request = w.packageCommands->pictures().OPDlg;
  request.initialDir = f.dir.path();
  // openFiles blocks in the modal dialog, so this timer runs inside its event loop. It types two
  // quoted names into the file name field and presses Return.
  QTimer::singleShot(100, &w, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit != nullptr) {
      edit->setText(QStringLiteral("\"c.bmp\" \"a.jpg\""));
      QTest::keyClick(edit, Qt::Key_Return);
    }
    // If the dialog is still open, it is rejected so the test cannot hang.
    if (dialog->isVisible()) dialog->reject();
  });
  // true asks for several files at once.
  QStringList chosen = dialogs.openFiles(request, true);
  // The order of the returned names is not checked, so they are sorted: a.jpg before c.bmp.
  chosen.sort();
  QCOMPARE(chosen, (QStringList{jpg, bmp}));
}

// QTEST_MAIN supplies main, which creates the application object and runs every test slot.
QTEST_MAIN(PackageCommandsTest)
#include "package_commands_test.moc"
