// SPDX-License-Identifier: GPL-3.0-or-later
// At home on the desktop: Qt's own texts in Polish, the file dialogs'
// filters, the picture dialogs' preview, the help text wrapped at the help
// window's width, and a package named on the command line.

// Qt
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

// Local
#include <algorithm>

#include "GuiFixture.h"
#include "app/PackageCommands.h"
#include "app/QtDialogs.h"
#include "app/QtTranslations.h"
#include "app/TFHaslo.h"
#include "app/TFPomoc.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/Thumbnails.h"
#include "display/widgets/PicturePreview.h"
#include "display/widgets/PictureView.h"
#include "display/widgets/ThumbnailStrip.h"
#include "store/PackageDocument.h"
#include "store/PackageStore.h"
#include "support/ExifSegment.h"

using namespace kadrix;

namespace {

// Wraps a UTF-8 literal in a QString; it is used for every expected text that holds Polish letters
// or the multiplication sign.
QString u8(const char* text) { return QString::fromUtf8(text); }

// QVERIFY can only be used in a function returning void, which is why this helper returns nothing.
// A failed open marks the running test failed and skips the write.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A JPEG of size with its top-left quarter red, the rest blue, carrying the
// EXIF orientation given (none for 0).
QByteArray photo(QSize size, int orientation) {
  // RGB32 lets setPixel take a plain qRgb value.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // For 64×48 this paints rows 0 to 23 and columns 0 to 31 red, the top-left quarter.
  for (int y = 0; y < size.height() / 2; ++y) {
    for (int x = 0; x < size.width() / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // JPEG is lossy, so the checks on these photos test one channel above 200 rather than exact
  // colours.
  QImageWriter(&buffer, "jpeg").write(image);
  // Orientation 0 returns the encoded file untouched, with no EXIF segment added.
  if (orientation == 0) return bytes;
  std::vector<uint8_t> jpeg(bytes.begin(), bytes.end());
  // Under the EXIF standard, orientation 6 means the stored image must be turned 90° clockwise to
  // be shown upright. The tests therefore expect a 64×48 photo to show as 48×64 with its red
  // quarter at the top right.
  jpeg = test::withExifOrientation(std::move(jpeg), orientation);
  return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

// The names the dialog's file list shows, once it has read the folder.
QStringList listed(QFileDialog& dialog) {
  // If the dialog has no such list, a marker entry is returned, so a comparison fails with a
  // readable value instead of dereferencing null.
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (view == nullptr) return {QStringLiteral("<no list>")};
  QStringList names;
  QAbstractItemModel* model = view->model();
  // Rows are counted under the view's root index, the folder on show, not under the model's own
  // root.
  for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
    names << model->index(row, 0, view->rootIndex()).data().toString();
  }
  // The names are sorted without regard to case, so "a.pak, B.PAK, bez_kropki" comes out in the
  // same order whatever order the model loaded them in.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

// Makes file name the current one of the dialog's list, as the arrow keys do.
bool highlight(QFileDialog& dialog, const QString& name) {
  // Returns false when the list is absent or the name is not loaded yet; callers wrap the call in
  // QVERIFY.
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (view == nullptr) return false;
  QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
    const QModelIndex index = model->index(row, 0, view->rootIndex());
    // The match is exact and case-sensitive against the name the list displays.
    if (index.data().toString() == name) {
      // The preview is expected to follow the view's current index, as it would after an arrow
      // key.
      view->setCurrentIndex(index);
      return true;
    }
  }
  return false;
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void qtTextsArePolish();
  void fileDialogFilters_data();
  void fileDialogFilters();
  void pictureDialogPreview();
  void helpTextWrapsAtTheWindowsWidth();
  void packageNamedOnTheCommandLine();
  void photoTurnedByItsCameraShowsUpright();
};

void DesktopTest::qtTextsArePolish() {
  // The translations are installed before the box and the dialog are built, so the texts they are
  // created with are already the Polish ones.
  QVERIFY(installPolishQtTranslations(*qApp));
  QCOMPARE(QLocale().language(), QLocale::Polish);
  QMessageBox box(QMessageBox::Question, QStringLiteral("Kadrix"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Tak"));
  QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nie"));
  QFileDialog dialog;
  // An empty spec is enough here; the check below relies on prepareFileDialog leaving a dialog
  // that contains Qt's "lookInLabel" widget.
  QtDialogs::prepareFileDialog(dialog, FileDialogSpec{});
  auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  QVERIFY(lookIn != nullptr);
  QCOMPARE(lookIn->text(), u8("Szukaj w:"));
}

void DesktopTest::fileDialogFilters_data() {
  QTest::addColumn<QString>("dialog");
  // The filter index is 1-based, as the test compares the combo's current index with filterIndex -
  // 1.
  QTest::addColumn<int>("filterIndex");
  QTest::addColumn<QStringList>("labels");
  QTest::addColumn<QStringList>("names");
  const QStringList packages{"a.pak", "B.PAK"};
  const QStringList pictures{"d.jpg", "E.JPEG"};
  // "bez_kropki" has no dot, so it can appear only in the "any file" row, even though that label
  // says *.*.
  const QStringList all{"a.pak", "B.PAK", "bez_kropki", "c.txt", "d.jpg", "E.JPEG"};
  const QStringList openLabels{"Plik pakietu (*.PAK)", "Dowolny plik (*.*)"};
  // The label shows *.PAK in upper case, yet a.pak is listed too, because patterns match either
  // letter case.
  QTest::newRow("open package") << "ODlg" << 1 << openLabels << packages;
  QTest::newRow("open package, any file") << "ODlg" << 2 << openLabels << all;
  QTest::newRow("save package") << "SDlg" << 1 << QStringList{"Plik pakietu (*.pak)", "Dowolny plik (*.*)"}
                                << packages;
  QTest::newRow("open picture") << "OPDlg" << 1
                                << QStringList{"Plik graficzny .JPG lub .BMP (*.jpg *.jpeg *.jpe *.bmp)",
                                               "Plik graficzny .JPG (*.jpg *.jpeg)",
                                               "Plik graficzny .BMP (*.bmp)"}
                                << pictures;
  QTest::newRow("save picture") << "SPDlg" << 1 << QStringList{"Plik Jpeg (*.JPG lub *.JPEG)"} << pictures;
}

// Each label names its patterns once; patterns match either letter case;
// "any file" lists names without a dot too.
void DesktopTest::fileDialogFilters() {
  QFETCH(QString, dialog);
  QFETCH(int, filterIndex);
  QFETCH(QStringList, labels);
  QFETCH(QStringList, names);
  GuiFixture f(false);
  TFmain& w = f.fmain();
  for (const char* name : {"a.pak", "B.PAK", "bez_kropki", "c.txt", "d.jpg", "E.JPEG"}) {
    writeBytes(f.dir.filePath(QString::fromLatin1(name)), "x");
  }
  PackageCommands& c = *w.packageCommands;
  // The spec is copied out of the commands, so setting filterIndex and initialDir below leaves the
  // command's own spec unchanged.
  FileDialogSpec request = dialog == "ODlg"    ? c.file().ODlg
                           : dialog == "SDlg"  ? c.file().SDlg
                           : dialog == "OPDlg" ? c.pictures().OPDlg
                                               : c.exports().SPDlg;
  request.filterIndex = filterIndex;
  request.initialDir = f.dir.path();
  QFileDialog fileDialog;
  // Both save rows, "SDlg" and "SPDlg", start with 'S'. The accept mode is set before
  // prepareFileDialog runs.
  if (dialog.startsWith(QLatin1Char('S'))) fileDialog.setAcceptMode(QFileDialog::AcceptSave);
  QtDialogs::prepareFileDialog(fileDialog, request);
  fileDialog.show();
  // The combo and list are read only after the window is exposed.
  QVERIFY(QTest::qWaitForWindowExposed(&fileDialog));

  auto* types = fileDialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  QVERIFY(types != nullptr);
  QStringList shown;
  for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
  QCOMPARE(shown, labels);
  // For example, filterIndex 2 must select combo item 1, "Dowolny plik (*.*)".
  QCOMPARE(types->currentIndex(), filterIndex - 1);
  // QTRY_COMPARE polls, because the folder's contents arrive after the dialog is shown.
  QTRY_COMPARE(listed(fileDialog), names);
}

void DesktopTest::pictureDialogPreview() {
  GuiFixture f(false);
  TFmain& w = f.fmain();
  // The first file is a rotated photo, the second a plain wide one, and the third is named .jpg
  // but does not decode as a picture.
  writeBytes(f.dir.filePath(QStringLiteral("obrot.jpg")), photo(QSize(64, 48), 6));
  writeBytes(f.dir.filePath(QStringLiteral("zwykly.jpg")), photo(QSize(320, 100), 0));
  writeBytes(f.dir.filePath(QStringLiteral("zly.jpg")), QByteArray("\xFF\xD8 to nie jest obraz"));
  QVERIFY(w.packageCommands->pictures().OPDlg.picturePreview);
  FileDialogSpec request = w.packageCommands->pictures().OPDlg;
  request.initialDir = f.dir.path();
  QFileDialog dialog;
  QtDialogs::prepareFileDialog(dialog, request);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* preview = dialog.findChild<PicturePreview*>();
  QVERIFY(preview != nullptr);
  QVERIFY(preview->isVisible());
  // All three files match the dialog's default filter, so three names are awaited before
  // highlighting.
  QTRY_COMPARE(listed(dialog).size(), 3);

  // Fitted into a cell as the strip fits it: the strip of a package holding
  // the same file shows the same cell.
  QVERIFY(highlight(dialog, QStringLiteral("zwykly.jpg")));
  QCOMPARE(preview->sizeText(), u8("320 × 100 pikseli"));
  PackageStore& s = w.store();
  s.newPackage(QStringLiteral("test"));
  QCOMPARE(s.Ajouter(f.dir.filePath(QStringLiteral("zwykly.jpg"))), 1);
  w.showOpenedPackage();
  // Both sides are converted to RGB32 so that a pixel-format difference alone cannot fail the
  // comparison. The strip's first cell occupies the top-left CellWidth × CellHeight.
  QCOMPARE(preview->cell().convertToFormat(QImage::Format_RGB32), child<ThumbnailStrip>(w, "Panel1")
                                                                      ->stripBitmap()
                                                                      .copy(0, 0, CellWidth, CellHeight)
                                                                      .convertToFormat(QImage::Format_RGB32));

  // A photo turned by its camera: upright, with its upright size.
  QVERIFY(highlight(dialog, QStringLiteral("obrot.jpg")));
  QCOMPARE(preview->sizeText(), u8("48 × 64 pikseli"));
  // Small enough to be copied as it is: 48 x 64, centred in the cell.
  const QImage cell = preview->cell();
  // Integer division centres the picture; an odd remainder leaves the extra pixel on the right or
  // bottom.
  const int left = (CellWidth - 48) / 2;
  const int top = (CellHeight - 64) / 2;
  // Two pixels left of the picture lie in the cell's white background.
  QCOMPARE(QColor(cell.pixel(left - 2, top + 30)), QColor(Qt::white));
  // Turned clockwise, the 32×24 red quarter of the stored 64×48 image becomes x 24 to 47, y 0 to
  // 31 of the upright 48×64 image. So (40,10) is red, while (8,10) and (40,54) are blue.
  QVERIFY(qRed(cell.pixel(left + 40, top + 10)) > 200);  // the red quarter, now top right
  QVERIFY(qBlue(cell.pixel(left + 8, top + 10)) > 200);
  QVERIFY(qBlue(cell.pixel(left + 40, top + 54)) > 200);

  QVERIFY(highlight(dialog, QStringLiteral("zly.jpg")));
  // A file that does not decode gives an empty size text and the blank cell.
  QCOMPARE(preview->sizeText(), QString());
  QCOMPARE(preview->cell(), makeBlankCell());
}

void DesktopTest::helpTextWrapsAtTheWindowsWidth() {
  GuiFixture f(false);
  TFPomoc* pomoc = f.windows().FPomoc;
  pomoc->show();
  QVERIFY(QTest::qWaitForWindowExposed(pomoc));
  QPlainTextEdit* memo = pomoc->Memo1;
  int wrapped = 0;
  // Each block is one paragraph of the help text.
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text().trimmed();
    if (text.isEmpty()) continue;
    // A paragraph is one block: the text breaks no sentence itself.
    QVERIFY2(text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')), qPrintable(text));
    const QTextLayout* layout = block.layout();
    const QFontMetricsF metrics(memo->font());
    // Every line but a paragraph's last is full: the next word did not fit.
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const QTextLine next = layout->lineAt(i + 1);
      const QString nextWord =
          block.text().mid(next.textStart(), next.textLength()).section(QLatin1Char(' '), 0, 0);
      QVERIFY2(
          line.naturalTextWidth() + metrics.horizontalAdvance(QLatin1Char(' ') + nextWord) > line.width(),
          qPrintable(block.text().mid(line.textStart(), line.textLength())));
      ++wrapped;
    }
  }
  // Requiring more than ten wrapped lines keeps the check from passing trivially on text that
  // never wraps.
  QVERIFY(wrapped > 10);
}

void DesktopTest::packageNamedOnTheCommandLine() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  f.openPackage(2);
  TFHaslo* haslo = f.windows().FHaslo;
  // The script stands in for the password window: it shows the form, types "sezam" and reports OK.
  f.dialogs->passwordScript = [haslo] {
    haslo->FormShow();
    haslo->Edit1->setText(QStringLiteral("sezam"));
    return TFHaslo::kResultOK;
  };
  const QString path = f.dir.filePath(QStringLiteral("tajne.pak"));
  // Saving with mnuZapisTajny writes the two-picture package encrypted.
  saveAs(f, "mnuZapisTajny", path);
  writeBytes(f.dir.filePath(QStringLiteral("zepsuty.pak")), QByteArray("\x20\x20 to nie jest pakiet"));
  // A three-picture package is open next, so a count of 3 shows it was kept and two names show it
  // was replaced.
  f.openPackage(3);
  const QString cwd = QDir::currentPath();
  // Changing the current folder makes the bare names below resolve inside the fixture's folder;
  // the old folder is restored after the last open.
  QDir::setCurrent(f.dir.path());

  // Missing: reported, naming the file; the package stays.
  w.runCommand([&] { w.packageCommands->openNamedPackage(QStringLiteral("brak.pak")); });
  QCOMPARE(f.dialogs->errors.size(), 1);
  QVERIFY2(f.dialogs->errors.constFirst().contains(QStringLiteral("brak.pak")),
           qPrintable(f.dialogs->errors.constFirst()));
  // A failed open leaves the package in memory untouched.
  QCOMPARE(s.count(), 3);

  // Damaged: the open command's message.
  w.runCommand([&] { w.packageCommands->openNamedPackage(QStringLiteral("zepsuty.pak")); });
  // The damaged file yields exactly one message, the open command's corrupt-package text, and adds
  // no error.
  QCOMPARE(f.dialogs->messages, QStringList{u8(PackageCommands::kCorruptText)});
  QCOMPARE(s.count(), 3);

  // Encrypted, named relative to the current folder: the password is asked
  // for and the flags come from the file, as with the open command.
  f.dialogs->passwordScript = [haslo] {
    haslo->FormShow();
    haslo->Edit1->setText(QStringLiteral("sezam"));
    return TFHaslo::kResultOK;
  };
  w.runCommand([&] { w.packageCommands->openNamedPackage(QStringLiteral("tajne.pak")); });
  QDir::setCurrent(cwd);
  QCOMPARE(names(s), (QStringList{"p01", "p02"}));
  QCOMPARE(w.packagePath(), path);
  // The protection mode is the one read from the file.
  QCOMPARE(w.document().protection().mode, PackageDocument::Protection::Mode::Compatible);
  // The only error is still the one for the missing file.
  QCOMPARE(f.dialogs->errors.size(), 1);
}

// Strip, details and preview show the photo upright; the record keeps the
// stored size, and the exported file is the stored bytes.
void DesktopTest::photoTurnedByItsCameraShowsUpright() {
  GuiFixture f;
  TFmain& w = f.fmain();
  PackageStore& s = w.store();
  const QByteArray bytes = photo(QSize(64, 48), 6);
  const QString file = f.dir.filePath(QStringLiteral("obrot.jpg"));
  writeBytes(file, bytes);
  s.newPackage(QStringLiteral("test"));
  QCOMPARE(s.Ajouter(file), 1);
  w.showOpenedPackage();

  // The record keeps the stored 64×48, while the details field and the strip below use the upright
  // 48×64.
  QCOMPARE(s.picture(1)->Width, 64);
  QCOMPARE(s.picture(1)->Height, 48);
  QCOMPARE(child<QLineEdit>(w, "edRozmiar")->text(), QStringLiteral("Szer/Wys: 48/64"));
  const ThumbnailStrip& strip = *child<ThumbnailStrip>(w, "Panel1");
  // The fitted thumbnail equals the upright size, so the photo is copied into its cell without
  // scaling.
  QCOMPARE(QSize(strip.lastFit().ThumbWidth, strip.lastFit().ThumbHeight), QSize(48, 64));
  const QImage cell = strip.stripBitmap().copy(0, 0, CellWidth, CellHeight);
  const int left = (CellWidth - 48) / 2;
  const int top = (CellHeight - 64) / 2;
  QVERIFY(qRed(cell.pixel(left + 40, top + 10)) > 200);  // the red quarter, top right
  QVERIFY(qBlue(cell.pixel(left + 8, top + 10)) > 200);

  trigger(f, "mnuPokaz");
  TForm2* form2 = f.windows().Form2;
  QVERIFY(QTest::qWaitForWindowExposed(form2));
  // The show window is sized to the upright picture.
  QCOMPARE(form2->size(), QSize(48, 64));
  const QImage shown = form2->Image21->pixels();
  QCOMPARE(shown.size(), QSize(48, 64));
  QVERIFY(qRed(shown.pixel(40, 10)) > 200);
  QVERIFY(qBlue(shown.pixel(8, 10)) > 200);
  form2->close();

  const QString exported = f.dir.filePath(QStringLiteral("eksport.jpg"));
  saveAs(f, "mnuZapisz", exported);
  // The export writes the stored bytes, EXIF included, not a re-encoded image.
  QCOMPARE(readAll(exported), bytes);
  QVERIFY(f.dialogs->errors.isEmpty());
}

// QTEST_MAIN builds the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
