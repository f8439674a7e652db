// SPDX-License-Identifier: GPL-3.0-or-later
// Organising a package in the main window: renaming in place, several
// pictures selected at once, their order, turning them, and undoing it all;
// each checked against the package file saved and read back.

// Qt
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUndoStack>

// Local
#include "GuiFixture.h"
#include "app/CommandMenus.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"
#include "store/PackageStore.h"
#include "store/PictureExport.h"

using namespace kadrix;

namespace {

// Looks up the thumbnail strip among the main window's children by its object name, Panel1; each
// call searches again.
ThumbnailStrip* strip(GuiFixture& f) { return child<ThumbnailStrip>(f.fmain(), "Panel1"); }

// Clicks cell index - FirstShown of the strip, with modifiers.
void click(GuiFixture& f, int32_t index, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The strip is clicked by position, so a picture number becomes a visible cell first: with
  // FirstShown 1, picture 7 is cell 6, clicked 10 pixels right of that cell's left edge and 10
  // down.
  const int cell = index - f.fmain().FirstShown();
  strip(f)->PBxImaMouseUp(Qt::LeftButton, mods, cell * CellWidth + 10, 10);
}

// The package saved to a file and read back into a new window: its names,
// the sizes its records give and the sizes its pictures decode to.
struct Saved {
  QStringList names;
  // sizes holds what each saved record states; decoded holds what the stored bytes actually decode
  // to, so a record that disagrees with its picture fails.
  QList<QSize> sizes, decoded;
};
// Saves through the window's save-as item, then reads the file in a second, separate fixture, so
// the result reflects the file on disk and not the first window's memory.
Saved savedPackage(GuiFixture& f) {
  const QString path = f.dir.filePath(QStringLiteral("zapisany.pak"));
  // Removes any file left by an earlier call in the same test, so the save starts from no file at
  // that path.
  QFile::remove(path);
  saveAs(f, "mnuZapisJawny", path);
  GuiFixture g(false);
  g.dialogs->openAnswers.enqueue({path});
  trigger(g, "mnuOpen");
  PackageStore& s = g.fmain().store();
  // Names are read first; the two size lists are then filled in record order, so index k of every
  // list is the same picture.
  Saved saved{names(s), {}, {}};
  for (const TImageRecord& r : s.records()) {
    saved.sizes << QSize(r.Width, r.Height);
    saved.decoded << s.LoadImageBitmap(r).SourceBitmap.size();
  }
  return saved;
}
// Returns only the names; callers index it from 0, so picture n is at n - 1.
QStringList namesInTheFile(GuiFixture& f) { return savedPackage(f).names; }

}  // namespace

// Each slot with a _data partner runs once per row added there, with the row's columns fetched by
// QFETCH.
class OrganiseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void renameInPlace_data();
  void renameInPlace();
  void namesCutEqualAreAddedDistinct();
  void severalPicturesSelected_data();
  void severalPicturesSelected();
  void deleteAndExportTheSelection();
  void organisedPackageSaved_data();
  void organisedPackageSaved();
  void everyChangeUndoneAndRedone_data();
  void everyChangeUndoneAndRedone();
};

void OrganiseTest::initTestCase() {
  // Qt's test mode points the standard locations at test folders, and the settings are cleared so
  // an earlier run's stored state cannot change what the window does.
  QStandardPaths::setTestModeEnabled(true);
  isolateUserSettings();
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"), QStringLiteral("Kadrix"))
      .clear();
}

void OrganiseTest::renameInPlace_data() {
  QTest::addColumn<QString>("typed");  // after the name shown, all selected
  QTest::addColumn<int>("end");        // the key that ends it, 0: a click on the strip
  QTest::addColumn<QString>("name");
  // The stored name is held to 11 characters: the 14 typed here lose their last three.
  QTest::newRow("cut to what fits") << QString::fromUtf8("Łąka nad rzeką") << int(Qt::Key_Return)
                                    << QString::fromUtf8("Łąka nad rz");
  // Only characters the name's encoding can hold are kept, so of the three typed only a is stored.
  QTest::newRow("letters the code page lacks not taken")
      << QString::fromUtf8("日本a") << int(Qt::Key_Return) << "a";
  QTest::newRow("Escape keeps the name") << "nowa" << int(Qt::Key_Escape) << "p06";
  // Backspace clears the field before typing, so this row ends it empty and the old name must
  // survive.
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
  // Clicking 6 after 7 leaves picture 6 current and alone in the selection, so F2 edits p06.
  click(f, 6);
  strip(f)->setFocus();
  QTest::keyClick(strip(f), Qt::Key_F2);
  QLineEdit* editor = nullptr;
  // QTRY_VERIFY polls until its time limit, because the editor may appear and take focus only
  // after queued events run.
  QTRY_VERIFY((editor = w.findChild<QLineEdit*>(QStringLiteral("NameEditor"))) != nullptr &&
              editor->hasFocus());
  QCOMPARE(editor->text(), QStringLiteral("p06"));
  QCOMPARE(editor->selectedText(), QStringLiteral("p06"));
  // The editor sits exactly over picture 6's name cell, found as 6 - FirstShown among the visible
  // cells.
  QCOMPARE(editor->geometry(), w.Pnom(6 - w.FirstShown())->geometry());
  // Keys the menus own are the field's while it is open.
  QTest::keyClick(editor, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  // Ctrl+Shift+Left moves pictures in the strip, but here it only moves the selection inside the
  // field, so the text is still p06.
  QCOMPARE(editor->text(), QStringLiteral("p06"));
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Backspace);
  // Each character typed as the keyboard sends it: a key event with its text.
  for (const QChar c : typed) {
    // A key event with key code 0 carrying only text, so characters with no key on the keyboard
    // still reach the field.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
  }
  if (end != 0) {
    QTest::keyClick(editor, static_cast<Qt::Key>(end));
  } else {
    // Moving focus away ends the edit the same way Return does, which the row "leaving the field
    // takes it" expects.
    strip(f)->setFocus();
  }
  // The editor is deleted after the edit ends, which may happen later, hence the polling.
  QTRY_VERIFY(w.findChild<QLineEdit*>(QStringLiteral("NameEditor")) == nullptr);
  QCOMPARE(w.store().picture(6)->nameText(), name);
  QCOMPARE(w.CurrentIndex(), 6);
  QCOMPARE(w.Pnom(6 - w.FirstShown())->caption(), name);
  // Only a name that actually changed marks the window modified; Escape, an empty name, or the old
  // name leave it clean.
  QCOMPARE(w.isWindowModified(), name != QStringLiteral("p06"));
  // Index 5 of the saved names is picture 6.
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
  // The three 19-character stems differ only at the end, so a plain cut to 11 would make them
  // equal; the expected names keep the first four and last six characters around a tilde, which
  // keeps them distinct.
  const QStringList expected = {"p01", "IMG_~101500", "IMG_~101501", "IMG_~101502"};
  QCOMPARE(names(f.fmain().store()), expected);
  QCOMPARE(namesInTheFile(f), expected);
}

void OrganiseTest::severalPicturesSelected_data() {
  QTest::addColumn<QString>("steps");  // c: click, S: Shift+click, C: Ctrl+click, or a key
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("first");
  QTest::newRow("Shift+click") << "c2 S4" << QList<int>{2, 3, 4} << 4 << 1;
  QTest::newRow("Shift+click back") << "c4 S2" << QList<int>{2, 3, 4} << 2 << 1;
  QTest::newRow("Ctrl+click adds") << "c2 C4" << QList<int>{2, 4} << 4 << 1;
  // Ctrl+click on 2 drops it from the selection, yet 2 remains the current picture.
  QTest::newRow("Ctrl+click drops") << "c2 C4 C2" << QList<int>{4} << 2 << 1;
  QTest::newRow("a plain click selects one") << "c2 S4 c5" << QList<int>{5} << 5 << 1;
  QTest::newRow("Shift+Right twice") << "c2 Shift+Right Shift+Right" << QList<int>{2, 3, 4} << 4 << 1;
  // Extending to the last picture scrolls the strip, so the first cell shown becomes picture 8 and
  // the frame sits on cell 12 - 8 = 4.
  QTest::newRow("Shift+End across pages")
      << "c3 Shift+End" << QList<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << 12 << 8;
  QTest::newRow("Shift+Home") << "c4 Shift+Home" << QList<int>{1, 2, 3, 4} << 1 << 1;
  // A key without Shift collapses the selection to the one picture it moves to: Left from 4 gives
  // 3.
  QTest::newRow("a plain key selects one") << "c2 S4 Left" << QList<int>{3} << 3 << 1;
}

void OrganiseTest::severalPicturesSelected() {
  QFETCH(QString, steps);
  QFETCH(QList<int>, selected);
  QFETCH(int, current);
  QFETCH(int, first);
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(12);
  strip(f)->setFocus();
  const QHash<QString, QKeyCombination> keys = {{QStringLiteral("Shift+Right"), Qt::SHIFT | Qt::Key_Right},
                                                {QStringLiteral("Shift+End"), Qt::SHIFT | Qt::Key_End},
                                                {QStringLiteral("Shift+Home"), Qt::SHIFT | Qt::Key_Home},
                                                {QStringLiteral("Right"), QKeyCombination(Qt::Key_Right)},
                                                {QStringLiteral("Left"), QKeyCombination(Qt::Key_Left)}};
  // Steps named in keys are sent as key presses; any other step is a click whose first letter
  // picks the modifier and whose rest is the picture number, so "S4" is Shift+click on 4.
  for (const QString& step : steps.split(' ')) {
    if (keys.contains(step)) {
      QTest::keyClick(strip(f), keys[step].key(), keys[step].keyboardModifiers());
      continue;
    }
    const int n = step.mid(1).toInt();
    const QChar how = step[0];
    click(f, n, how == 'S' ? Qt::ShiftModifier : how == 'C' ? Qt::ControlModifier : Qt::NoModifier);
  }
  std::vector<int32_t> expected(selected.begin(), selected.end());
  // The selection is compared as an ordered list of picture numbers, so it must come back sorted.
  QCOMPARE(w.selection().selected(), expected);
  QCOMPARE(w.CurrentIndex(), current);
  QCOMPARE(w.FirstShown(), first);
  // The frame must be on the current picture's cell, counted from the first picture shown.
  QCOMPARE(strip(f)->frameCell(), current - first);
  // The name cells of the pictures selected are marked while several are.
  for (int j = 0; j < ThumbnailStrip::kCells; ++j) {
    // A single selected picture leaves every name cell unmarked; with two or more, each visible
    // cell whose picture is selected must have the selected-name colour.
    const bool marked = selected.size() > 1 && selected.contains(first + j);
    QCOMPARE(w.Pnom(uint8_t(j))->palette().color(QPalette::Window) == look::kSelectedName, marked);
  }
}

void OrganiseTest::deleteAndExportTheSelection() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  // Picture 2, then Ctrl+click on 4 and 5, gives three selected pictures, so both deletes ask
  // about three.
  f.openPackage(6, true);
  click(f, 2);
  click(f, 4, Qt::ControlModifier);
  click(f, 5, Qt::ControlModifier);
  // One question for the three; no, then yes.
  f.dialogs->confirmAnswers << false << true;
  trigger(f, "mnuUsun");
  // The first answer is no, so the menu item deletes nothing.
  QCOMPARE(s.count(), 6);
  trigger(f, "pupUsun");
  QCOMPARE(f.dialogs->confirmations,
           QStringList(2, QString::fromUtf8("Potwierdź, że mam usunąć zaznaczone obrazy (3)?")));
  QCOMPARE(names(s), (QStringList{"p01", "p03", "p06"}));
  // After deleting 2, 4 and 5, the current picture becomes 2, now p03.
  QCOMPARE(w.CurrentIndex(), 2);  // where the first one deleted was
  QCOMPARE(w.selection().selected(), std::vector<int32_t>{2});

  // The export of several writes them to a folder, named as kadrix-pak
  // extract names them; a picture from a BMP file as a BMP.
  QVERIFY(s.Ajouter(f.writePicture(7, true)) == 4);
  w.showPicture(1);
  click(f, 1);
  click(f, 4, Qt::ShiftModifier);
  // The plain click selects 1, Shift+click extends to 1–4, and Ctrl+click drops 2, leaving 1, 3
  // and 4: p01, p06 and p07.
  click(f, 2, Qt::ControlModifier);
  const QString out = f.dir.filePath(QStringLiteral("wyjscie"));
  QVERIFY(QDir().mkpath(out));
  f.dialogs->folderAnswers.enqueue(out);
  trigger(f, "mnuZapisz");
  // Exactly these three files appear; the third argument of pictureFileName differs for the
  // picture added from a BMP file.
  QCOMPARE(QDir(out).entryList(QDir::Files),
           (QStringList{pictureFileName(1, "p01", 1), pictureFileName(3, "p06", 1),
                        pictureFileName(4, "p07", 0)}));
  // A picture stored as JPEG is written out byte for byte as stored, with no re-encoding.
  const StoredBytes first = s.pictureBytes(1);
  QCOMPARE(readAll(QDir(out).filePath(pictureFileName(1, "p01", 1))),
           QByteArray(reinterpret_cast<const char*>(first.data()), qsizetype(first.size())));
  QVERIFY(readAll(QDir(out).filePath(pictureFileName(4, "p07", 0))).startsWith("BM"));

  // All of them: the files already there are asked about once; no writes nothing.
  f.dialogs->folderAnswers.enqueue(out);
  // Three of the four files already exist, so one question names the folder and the count 3;
  // answering no must leave the folder unchanged.
  f.dialogs->confirmAnswers.enqueue(false);
  trigger(f, "mnuEksportWszystkie");
  QCOMPARE(f.dialogs->confirmations.last(),
           QString::fromUtf8(Messages::kReplacePictureFiles).arg(QDir::toNativeSeparators(out), "3"));
  QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);
  f.dialogs->folderAnswers.enqueue(out);
  f.dialogs->confirmAnswers.enqueue(true);
  // After a yes, all four pictures are written, adding only the missing one.
  trigger(f, "pupEksportWszystkie");
  QCOMPARE(QDir(out).entryList(QDir::Files).size(), 4);
  QCOMPARE(f.dialogs->fileDialogs.last().initialDir, out);  // the folder written to last
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

void OrganiseTest::organisedPackageSaved_data() {
  // c, S, C: a click, with Shift, with Ctrl; rN=name: renamed; a key; or a
  // menu item.
  QTest::addColumn<QString>("steps");
  QTest::addColumn<QStringList>("names");  // as the saved file has them
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<QList<QSize>>("sizes");  // of the pictures saved, when they are checked
  const QStringList p = {"p01", "p02", "p03", "p04", "p05", "p06", "p07"};
  // The package's pictures are 200 + 20n by 120 + 10n; picture 2 came from
  // a BMP file. A JPEG turned loses its partial MCU edge (16 pixels here)
  // that would come to the left or the top; the BMP's pixels turn whole.
  QList<QSize> turned;
  // Starts from every picture's unturned size; each row then overrides only the pictures it turns.
  for (int n = 1; n <= 7; ++n) turned << GuiFixture::pictureSize(n);
  const auto with = [&](std::initializer_list<std::pair<int, QSize>> changed) {
    QList<QSize> sizes = turned;
    for (const auto& [n, size] : changed) sizes[n - 1] = size;
    return sizes;
  };
  QTest::newRow("one right") << "c2 Ctrl+Shift+Right"
                             << QStringList{"p01", "p03", "p02", "p04", "p05", "p06", "p07"} << QList<int>{3}
                             << QList<QSize>();
  // Pictures 3 and 4 move left as one block past 2, so the selection follows them to 2 and 3.
  QTest::newRow("a run left") << "c3 S4 Ctrl+Shift+Left"
                              << QStringList{"p01", "p03", "p04", "p02", "p05", "p06", "p07"}
                              << QList<int>{2, 3} << QList<QSize>();
  // Each selected picture moves one place right and the selection follows it: 2, 4 and 5 become 3,
  // 5 and 6.
  QTest::newRow("scattered right") << "c2 C4 C5 Ctrl+Shift+Right"
                                   << QStringList{"p01", "p03", "p02", "p06", "p04", "p05", "p07"}
                                   << QList<int>{3, 5, 6} << QList<QSize>();
  // The run already ends at the last picture, so it cannot move right and nothing changes.
  QTest::newRow("right at the end stays")
      << "c5 Shift+End Ctrl+Shift+Right" << p << QList<int>{5, 6, 7} << QList<QSize>();
  QTest::newRow("left at the start stays")
      << "c1 S2 Ctrl+Shift+Left" << p << QList<int>{1, 2} << QList<QSize>();
  QTest::newRow("twice left from the menu")
      << "c5 mnuWLewo mnuWLewo" << QStringList{"p01", "p02", "p05", "p03", "p04", "p06", "p07"}
      << QList<int>{3} << QList<QSize>();
  // After renaming, picture 6 is bob; sorting ignores case, so Anna comes before bob and the
  // selection follows bob to place 2.
  QTest::newRow("sorted by name, case aside")
      << "r1=zima r5=Anna r6=bob c6 mnuSortuj"
      << QStringList{"Anna", "bob", "p02", "p03", "p04", "p07", "zima"} << QList<int>{2} << QList<QSize>();
  QTest::newRow("renamed") << QString::fromUtf8("r3=Łąka c3")
                           << QStringList{"p01", "p02", QString::fromUtf8("Łąka"), "p04", "p05", "p06", "p07"}
                           << QList<int>{3} << QList<QSize>();
  // Picture 3 is 260 by 150; 150 = 9 × 16 + 6, so turning clockwise drops the 6 partial rows and
  // gives 144 by 260.
  QTest::newRow("turned clockwise") << "c3 Ctrl+R" << p << QList<int>{3} << with({{3, {144, 260}}});
  QTest::newRow("turned back: the trim stays")
      << "c3 Ctrl+R Ctrl+L" << p << QList<int>{3} << with({{3, {260, 144}}});
  // Anticlockwise trims the width instead: 220 becomes 208, since 220 mod 16 is 12, and 260
  // becomes 256. The BMP's 240 by 140 simply swaps.
  QTest::newRow("several anticlockwise, one from a BMP")
      << "c1 S3 Ctrl+L" << p << QList<int>{1, 2, 3}
      << with({{1, {130, 208}}, {2, {140, 240}}, {3, {150, 256}}});
  // Picture 4's height of 160 is a whole multiple of 16, so turning it clockwise loses nothing.
  QTest::newRow("turned from the menu")
      << "c4 mnuObrocPrawo" << p << QList<int>{4} << with({{4, {160, 280}}});
}

void OrganiseTest::organisedPackageSaved() {
  QFETCH(QString, steps);
  QFETCH(QStringList, names);
  QFETCH(QList<int>, selected);
  QFETCH(QList<QSize>, sizes);
  GuiFixture f;
  TFmain& w = f.fmain();
  f.openPackage(7, true);
  strip(f)->setFocus();
  const QHash<QString, QKeyCombination> keys = {
      {QStringLiteral("Ctrl+Shift+Right"), Qt::CTRL | Qt::SHIFT | Qt::Key_Right},
      {QStringLiteral("Ctrl+Shift+Left"), Qt::CTRL | Qt::SHIFT | Qt::Key_Left},
      {QStringLiteral("Shift+End"), Qt::SHIFT | Qt::Key_End},
      {QStringLiteral("Ctrl+R"), Qt::CTRL | Qt::Key_R},
      {QStringLiteral("Ctrl+L"), Qt::CTRL | Qt::Key_L}};
  // Key names are matched first, because a step like Ctrl+R would otherwise fall through to the
  // click branch as a Ctrl+click.
  for (const QString& step : steps.split(' ')) {
    if (keys.contains(step)) {
      QTest::keyClick(strip(f), keys[step].key(), keys[step].keyboardModifiers());
    } else if (step.startsWith(QLatin1String("mnu"))) {
      trigger(f, step.toLatin1().constData());
    } else if (step.startsWith('r')) {
      const qsizetype eq = step.indexOf('=');
      // "r1=zima" has its = at index 2, so mid(1, 1) gives the number 1 and mid(3) gives the name.
      // The rename goes straight to the commands object, with no editor involved.
      w.packageCommands->renamePicture(step.mid(1, eq - 1).toInt(), step.mid(eq + 1));
    } else {
      const QChar how = step[0];
      click(f, step.mid(1).toInt(),
            how == 'S'   ? Qt::ShiftModifier
            : how == 'C' ? Qt::ControlModifier
                         : Qt::NoModifier);
    }
  }
  QCOMPARE(kadrix::names(w.store()), names);
  QCOMPARE(w.selection().selected(), std::vector<int32_t>(selected.begin(), selected.end()));
  // The window must be modified exactly when the order, a name or a size changed; rows that change
  // nothing must leave it clean.
  QCOMPARE(w.isWindowModified(),
           names != QStringList({"p01", "p02", "p03", "p04", "p05", "p06", "p07"}) || !sizes.isEmpty());
  QCOMPARE(strip(f)->frameCell(), w.CurrentIndex() - w.FirstShown());
  const Saved saved = savedPackage(f);
  QCOMPARE(saved.names, names);
  // Rows with an empty size list do not turn pictures, so their sizes are not checked.
  if (!sizes.isEmpty()) {
    QCOMPARE(saved.sizes, sizes);
    QCOMPARE(saved.decoded, sizes);
  }
  QVERIFY(f.dialogs->messages.isEmpty());
  QVERIFY(f.dialogs->errors.isEmpty());
}

// What undo must bring back: every picture's record (but where its bytes lie)
// and bytes, in order.
struct PictureState {
  QString name;
  // Kind, width and height come from the record; the place where the bytes lie in the package is
  // left out, since undo may store them elsewhere.
  int32_t kind, width, height;
  QByteArray bytes;
  // The defaulted comparison compares every field, so two states are equal only when the pictures
  // match byte for byte.
  bool operator==(const PictureState&) const = default;
};
QList<PictureState> stateOf(PackageStore& s) {
  QList<PictureState> state;
  // Pictures are numbered from 1 to count, the same numbering that picture and pictureBytes take.
  for (int32_t n = 1; n <= s.count(); ++n) {
    const TImageRecord& r = *s.picture(n);
    const StoredBytes b = s.pictureBytes(n);
    state << PictureState{r.nameText(), r.Kind, r.Width, r.Height,
                          QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()))};
  }
  return state;
}

void OrganiseTest::everyChangeUndoneAndRedone_data() {
  QTest::addColumn<QString>("steps");      // as in organisedPackageSaved; +N: N files added, iN: one inserted
  QTest::addColumn<QStringList>("named");  // what Cofnij and Ponów call each change
  const auto u8 = [](const char* text) { return QString::fromUtf8(text); };
  QTest::newRow("add") << "+3" << QStringList{u8("dodanie obrazów")};
  QTest::newRow("add one") << "+1" << QStringList{u8("dodanie obrazu")};
  QTest::newRow("insert") << "c2 i" << QStringList{u8("wstawienie obrazu")};
  QTest::newRow("delete several") << "c2 C4 mnuUsun" << QStringList{u8("usunięcie obrazów")};
  QTest::newRow("delete one") << "c5 mnuUsun" << QStringList{u8("usunięcie obrazu")};
  QTest::newRow("move") << "c2 S3 Ctrl+Shift+Right" << QStringList{u8("przeniesienie obrazów")};
  QTest::newRow("move one") << "c2 Ctrl+Shift+Right" << QStringList{u8("przeniesienie obrazu")};
  QTest::newRow("rename") << "r3=nowa" << QStringList{u8("zmiana nazwy obrazu")};
  QTest::newRow("turn a JPEG and the BMP") << "c2 S3 Ctrl+R" << QStringList{u8("obrót obrazów")};
  QTest::newRow("turn one") << "c4 Ctrl+R" << QStringList{u8("obrót obrazu")};
  QTest::newRow("sort") << "r1=zz c1 mnuSortuj"
                        << QStringList{u8("zmiana nazwy obrazu"), u8("sortowanie według nazwy")};
  QTest::newRow("paste") << "c2 mnuKopiuj c4 mnuWklej mnuWklej"
                         << QStringList{u8("wklejenie obrazu"), u8("wklejenie obrazu")};
}

void OrganiseTest::everyChangeUndoneAndRedone() {
  QFETCH(QString, steps);
  QFETCH(QStringList, named);
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(5, true);
  strip(f)->setFocus();
  // The views hear of each change row by row, never as another package.
  QSignalSpy resets(&w.model(), &QAbstractItemModel::modelReset);
  QAction* undo = w.menus->action(QStringLiteral("mnuCofnij"));
  QAction* redo = w.menus->action(QStringLiteral("mnuPonow"));
  QVERIFY(!undo->isEnabled());
  // The items name the change they would take back (the i-th, counted from
  // 1) or do again; with none, their plain names.
  const auto item = [&](const char* plain, qsizetype i) {
    return i < 1 || i > named.size() ? QString::fromUtf8(plain)
                                     : QString::fromUtf8(plain) + QStringLiteral(": ") + named[i - 1];
  };
  // states[0] is the package as opened; each step that changes the pictures appends one state.
  QList<QList<PictureState>> states{stateOf(s)};
  const QHash<QString, QKeyCombination> keys = {
      {QStringLiteral("Ctrl+Shift+Right"), Qt::CTRL | Qt::SHIFT | Qt::Key_Right},
      {QStringLiteral("Ctrl+R"), Qt::CTRL | Qt::Key_R}};
  for (const QString& step : steps.split(' ')) {
    if (keys.contains(step)) {
      QTest::keyClick(strip(f), keys[step].key(), keys[step].keyboardModifiers());
    } else if (step.startsWith(QLatin1String("mnu"))) {
      // One yes is queued before every menu step, so a delete's confirmation is answered yes.
      f.dialogs->confirmAnswers.enqueue(true);
      trigger(f, step.toLatin1().constData());
    } else if (step.startsWith('+')) {
      QStringList files;
      // "+3" writes pictures 10, 11 and 12 and adds all three in one command.
      for (int n = 0; n < step.mid(1).toInt(); ++n) files << f.writePicture(10 + n);
      f.dialogs->openAnswers.enqueue(files);
      trigger(f, "mnuDodaj");
    } else if (step == QLatin1String("i")) {
      f.dialogs->openAnswers.enqueue({f.writePicture(9, true)});
      trigger(f, "mnuWstaw");
    } else if (step.startsWith('r')) {
      const qsizetype eq = step.indexOf('=');
      // Here the rename is run through runCommand, where organisedPackageSaved calls renamePicture
      // directly.
      w.runCommand([&] { w.packageCommands->renamePicture(step.mid(1, eq - 1).toInt(), step.mid(eq + 1)); });
    } else {
      click(f, step.mid(1).toInt(),
            step[0] == 'S'   ? Qt::ShiftModifier
            : step[0] == 'C' ? Qt::ControlModifier
                             : Qt::NoModifier);
    }
    // Clicks change nothing, so they add no state and no undo entry; only real changes grow the
    // list.
    if (stateOf(s) != states.last()) states << stateOf(s);
    // After each step, the undo item names the latest change, and redo stays plain because nothing
    // has been undone yet.
    QCOMPARE(undo->text(), item("Cofnij", states.size() - 1));
    QCOMPARE(redo->text(), QStringLiteral("Ponów"));
  }
  // Each change named in the row must account for exactly one distinct state: the sort row's
  // rename and sort make two.
  QCOMPARE(states.size(), named.size() + 1);
  const QList<PictureState> done = states.last();

  // Alt+Backspace takes each change back, to the package as it was opened.
  for (qsizetype i = states.size() - 2; i >= 0; --i) {
    // With two changes, the first undo returns to states[1] with undo naming change 1 and redo
    // naming change 2; the second returns to states[0] with undo plain and redo naming change 1.
    QTest::keyClick(strip(f), Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(stateOf(s), states[i]);
    QCOMPARE(undo->text(), item("Cofnij", i));
    QCOMPARE(redo->text(), item("Ponów", i + 1));
  }
  // Undoing everything returns the window to unmodified and leaves nothing to undo.
  QVERIFY(!w.isWindowModified());
  QVERIFY(!w.menus->action(QStringLiteral("mnuCofnij"))->isEnabled());
  // Ctrl+Y does them again.
  for (qsizetype i = 1; i < states.size(); ++i) {
    // Redo walks the states forward again; after the last one, item("Ponów", size) is past the
    // list, so the redo text reads plain.
    QTest::keyClick(strip(f), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(stateOf(s), states[i]);
    QCOMPARE(undo->text(), item("Cofnij", i));
    QCOMPARE(redo->text(), item("Ponów", i + 1));
  }
  // Redone changes mark the window modified again, and nothing is left to redo.
  QVERIFY(w.isWindowModified());
  QVERIFY(!w.menus->action(QStringLiteral("mnuPonow"))->isEnabled());
  QCOMPARE(resets.size(), 0);
  QCOMPARE(strip(f)->frameCell(), w.CurrentIndex() - w.FirstShown());
  // The count field must show the number of pictures after all changes were redone.
  QCOMPARE(child<QLineEdit>(w, "edIlosc")->text(), QString::number(done.size()));
  // What was redone is what the file gets.
  QStringList doneNames;
  for (const PictureState& p : done) doneNames << p.name;
  // The saved file must hold the redone names in their redone order.
  QCOMPARE(namesInTheFile(f), doneNames);
  QVERIFY(f.dialogs->errors.isEmpty());
}

QTEST_MAIN(OrganiseTest)
#include "organise_test.moc"
