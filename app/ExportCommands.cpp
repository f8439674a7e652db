// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExportCommands.h"

// Qt
#include <QDir>
#include <QFileInfo>
#include <QStringList>

// Standard
#include <numeric>

// Local
#include "app/PackageView.h"
#include "app/UserFolders.h"
#include "platform/Exceptions.h"
#include "platform/Messages.h"
#include "store/PackageDocument.h"
#include "store/PictureExport.h"
#include "store/PictureImport.h"

namespace kadrix {

namespace {

constexpr const char* kJpegFilter = "Plik Jpeg  (*.JPG lub *.JPEG)|*.jpg;*.jpeg";
constexpr const char* kBmpFilter = "Plik graficzny .BMP|*.bmp";

// A file-name part made of a picture's name: nothing in it leads elsewhere.
QString fileNameOf(const QString& name) {
  // Each slash, backslash or control character becomes "_": "a/b\c" gives "a_b_c", so the name can
  // only add a part to the folder it is put in.
  QString fitted = name;
  for (QChar& c : fitted) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) c = QLatin1Char('_');
  }
  // An empty name, "." or ".." would name the folder itself or its parent, so such a picture is
  // offered as "obraz".
  if (fitted.isEmpty() || fitted == QLatin1String(".") || fitted == QLatin1String("..")) {
    fitted = QStringLiteral("obraz");
  }
  return fitted;
}

}  // namespace

ExportCommands::ExportCommands(PackageView& view) : view_(view) {
  // The JPEG filter stays here only until the first single export, which sets the filter afresh
  // for each picture.
  SPDlg.filter = QString::fromUtf8(kJpegFilter);
}

bool ExportCommands::refusedAsDamaged(const char* text) {
  // With no picture at the current index this returns false, leaving the refusal to the caller's
  // own check; the message gets the picture's number as %1 and its name as %2.
  const int32_t index = view_.CurrentIndex();
  const TImageRecord* record = view_.document().store().picture(index);
  if (record == nullptr || !view_.pictureDamaged(index)) return false;
  view_.dialogs().message(QString::fromUtf8(text).arg(QString::number(index), record->nameText()));
  return true;
}

void ExportCommands::mnuZapiszClick() {
  PackageStore& s = view_.document().store();
  // Nothing at the current index means nothing is selected, so the command does nothing; the check
  // must come first, because refusedAsDamaged reads the picture's record.
  if (s.picture(view_.CurrentIndex()) == nullptr) return;
  if (refusedAsDamaged(Messages::kDamagedNoExport)) return;
  // Several pictures selected: written to a folder.
  if (view_.selectedPictures().size() > 1) return mnuEksportZaznaczoneClick();
  // A copy, so that setting its kind to the format the chosen name asks for leaves the stored
  // record as it was.
  TImageRecord record = *s.picture(view_.CurrentIndex());
  int32_t kind = record.Kind;
  const QString path = choosePictureTarget(record, kind);
  if (path.isEmpty()) return;
  record.Kind = kind;  // the stored JPEG bytes, or a BMP of its pixels
  s.writePictureInSourceFormat(record, path);
  // Reached only when the write did not throw, so a failed export leaves the remembered folder
  // unchanged.
  UserFolders::rememberExportFolder(QFileInfo(path).absolutePath());
}

void ExportCommands::mnuEksportZaznaczoneClick() {
  if (view_.document().store().picture(view_.CurrentIndex()) == nullptr) return;
  exportToFolder(view_.selectedPictures());
}

void ExportCommands::mnuEksportWszystkieClick() {
  const PackageStore& s = view_.document().store();
  // An empty package name is taken as no open package: the user is told, while an open package
  // without pictures ends silently below.
  if (s.packageName().isEmpty()) {
    view_.dialogs().message(QString::fromUtf8(Messages::kNoPackage));
    return;
  }
  if (s.count() == 0) return;
  std::vector<int32_t> all(size_t(s.count()));
  // Pictures are numbered from 1: a count of 3 exports pictures 1, 2 and 3.
  std::iota(all.begin(), all.end(), 1);
  exportToFolder(all);
}

// Every number must name a picture, because the record is dereferenced without a check. Names are
// made and counted in a first pass, so one question covers all the files to be replaced before
// anything is written.
void ExportCommands::exportToFolder(const std::vector<int32_t>& numbers) {
  PackageStore& s = view_.document().store();
  Dialogs& dialogs = view_.dialogs();
  FileDialogSpec dlg;
  dlg.initialDir = UserFolders::exportFolder();
  const QString folder = dialogs.chooseFolder(dlg);
  if (folder.isEmpty()) return;
  // Named as kadrix-pak extract names them: number, name, format.
  const QDir dir(folder);
  QStringList paths;
  int existing = 0;
  for (const int32_t n : numbers) {
    const TImageRecord& record = *s.picture(n);
    paths << dir.filePath(pictureFileName(n, record.nameText(), record.Kind));
    // exists() follows a link, so a link whose target is gone would not be counted without the
    // isSymLink test.
    if (QFileInfo::exists(paths.constLast()) || QFileInfo(paths.constLast()).isSymLink()) ++existing;
  }
  if (existing > 0) {
    const QString question = QString::fromUtf8(Messages::kReplacePictureFiles)
                                 .arg(QDir::toNativeSeparators(folder), QString::number(existing));
    if (!dialogs.confirm(question)) return;
  }
  QStringList left;
  // A damaged picture, or one whose write throws EJpegError or EReadError, is noted as for example
  // "12 Kot" and the loop goes on; any other exception stops the export and escapes before the
  // folder is remembered.
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int32_t n = numbers[i];
    const TImageRecord record = *s.picture(n);
    const QString told = QString::number(n) + QLatin1Char(' ') + record.nameText();
    if (view_.pictureDamaged(n)) {
      left << told;
      continue;
    }
    try {
      s.writePictureInSourceFormat(record, paths[qsizetype(i)]);
    } catch (const EJpegError&) {
      left << told;
    } catch (const EReadError&) {
      left << told;
    }
  }
  UserFolders::rememberExportFolder(folder);
  if (!left.isEmpty()) dialogs.message(QString::fromUtf8(Messages::kDamagedNotExported).arg(left.join('\n')));
}

QString ExportCommands::choosePictureTarget(const TImageRecord& record, int32_t& kind) {
  Dialogs& dialogs = view_.dialogs();
  const bool bmp = record.Kind == 0;
  // The dialog works on SPDlg itself: every field but picturePreview is set here, so only that one
  // carries over from one export to the next.
  FileDialogSpec& dlg = SPDlg;
  dlg.filter = QString::fromUtf8(bmp ? kBmpFilter : kJpegFilter) + QLatin1Char('|') +
               QString::fromUtf8(bmp ? kJpegFilter : kBmpFilter);
  dlg.filterIndex = 1;
  dlg.initialDir = UserFolders::exportFolder();
  dlg.fileName =
      QDir(dlg.initialDir)
          .filePath(fileNameOf(record.nameText()) + QString::fromLatin1(KindExtension(record.Kind)));
  dlg.defaultExt.clear();          // added below, by the picture's format
  dlg.askBeforeReplacing = false;  // asked below, once the name is complete
  QString path = dialogs.saveFile(dlg);
  if (path.isEmpty()) return QString();
  // The name's extension chooses the format; a name without a picture
  // extension gets the picture's own.
  const QString extension = pictureExtension(path);
  // ".jpeg" is given kind 1 at once, while any other extension goes to PictureKind; a negative
  // kind means the name asks for no picture format.
  const int named =
      extension.compare(QStringLiteral(".jpeg"), Qt::CaseInsensitive) == 0 ? 1 : PictureKind(extension);
  if (named < 0) {
    // For example "kot.txt" is kept whole and gets the picture's own extension after it, and the
    // format stays the picture's own.
    path += QString::fromLatin1(KindExtension(record.Kind));
    kind = record.Kind;
  } else {
    kind = named;
  }
  // The question comes here rather than in the dialog (turned off above), because the name the
  // dialog checked may have just gained an extension.
  if (QFileInfo::exists(path)) {
    const QString question =
        QString::fromUtf8(Messages::kReplacePictureFile).arg(QDir::toNativeSeparators(path));
    if (!dialogs.confirm(question)) return QString();
  }
  return path;
}

}  // namespace kadrix
