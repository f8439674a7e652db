// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PictureCommands.h"

// Qt
#include <QCollator>
#include <QDir>

// Standard
#include <algorithm>
#include <exception>
#include <utility>

// Local
#include "app/ECommandCancelled.h"
#include "app/PackageView.h"
#include "app/PictureClipboard.h"
#include "app/Progress.h"
#include "app/UserFolders.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"
#include "platform/Win1250.h"
#include "store/PackageDocument.h"
#include "store/PictureImport.h"
#include "store/PictureOrder.h"

namespace kadrix {

namespace {

using StepName = PackageDocument::StepName;

StepName stepName(const char* one, const char* several) {
  return StepName(QString::fromUtf8(one), QString::fromUtf8(several));
}

QString refusedPictureText(const QString& path) {
  return QDir::toNativeSeparators(path) + QLatin1Char('\n') + QString::fromUtf8(kUnsupportedPictureText);
}

}  // namespace

QStringList PictureCommands::inReadingOrder(QStringList paths) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) {
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  return paths;
}

PictureCommands::PictureCommands(PackageView& view, PictureClipboard& clipboard,
                                 std::function<void()> guardProcess)
    : view_(view), clipboard_(clipboard), guardProcess_(std::move(guardProcess)) {
  // JPEG and BMP together first, so BMP files show without typing their
  // names; the JPEG entry as it always was, and BMP alone.
  OPDlg.filter = QStringLiteral(
      "Plik graficzny .JPG lub .BMP|*.jpg;*.jpeg;*.jpe;*.bmp|Plik graficzny .JPG|*.jpg;*.jpeg;|"
      "Plik graficzny .BMP|*.bmp");
  OPDlg.picturePreview = true;
}

PackageDocument& PictureCommands::document() const { return view_.document(); }

bool PictureCommands::selectionValid() const {
  return document().store().picture(view_.CurrentIndex()) != nullptr;
}

bool PictureCommands::packageOpen() {
  if (!document().store().packageName().isEmpty()) return true;
  view_.dialogs().message(QString::fromUtf8(Messages::kNoPackage));
  return false;
}

void PictureCommands::refresh() {
  // A strip starting before picture 1 (nothing shown yet) or past the last
  // picture (a package made since, or its page emptied by a delete) would
  // show no picture, or read the template slot: it starts at the last page
  // instead.
  int32_t first = view_.FirstShown();
  const int32_t count = document().store().count();
  if (first < 1 || first > count) first = std::max(1, count - ThumbnailStrip::kCells + 1);
  view_.refreshStrip(first);
}

// --- In and out --------------------------------------------------------------------

void PictureCommands::mnuDodajClick() {
  if (!packageOpen()) return;
  OPDlg.initialDir = UserFolders::pictureFolder();
  const QStringList chosen = view_.dialogs().openFiles(OPDlg, true);
  if (chosen.isEmpty()) return;
  UserFolders::rememberPictureFolder(chosen.constFirst());
  addPictureFiles(chosen);
}

void PictureCommands::addPictureFiles(const QStringList& paths) {
  Dialogs& dialogs = view_.dialogs();
  if (!packageOpen()) return;
  if (paths.isEmpty()) return;
  const QStringList files = inReadingOrder(paths);
  if (document().store().count() == 0) view_.setFirstShown(1);
  std::unique_ptr<Progress> progress =
      dialogs.beginProgress(QString::fromUtf8(Messages::kAdding), static_cast<int>(files.size()), true);
  // The strip ends on the last picture added, selected; the pictures added
  // are one change to undo.
  int32_t last = 0;
  const auto showAdded = [&] {
    if (last > 0) {
      view_.showPicture(last);
    } else {
      refresh();
    }
  };
  try {
    // Files whose names would be cut equal get names that tell them apart.
    document().addPictureFiles(
        files, distinctNames(files),
        [&](int i, int32_t number) {
          if (number < 0) {
            dialogs.message(refusedPictureText(files[i]));
          } else {
            last = number;
          }
          progress->setValue(i + 1);
          return !progress->wasCancelled();  // the pictures added so far stay
        },
        stepName(Messages::kStepAddOne, Messages::kStepAddSeveral));
  } catch (const ECommandCancelled&) {
    throw;  // the program is ending: the windows are not drawn again
  } catch (...) {
    // The files added before the one that failed stay in the package; the
    // strip and the count show them before the error is reported.
    try {
      showAdded();
    } catch (...) {
    }
    throw;
  }
  progress.reset();
  showAdded();
}

void PictureCommands::mnuWstawClick() {
  if (!selectionValid()) return;
  Dialogs& dialogs = view_.dialogs();
  if (!packageOpen()) return;
  // Insert puts one picture at the selection: one file to choose.
  OPDlg.initialDir = UserFolders::pictureFolder();
  const QStringList chosen = dialogs.openFiles(OPDlg, false);
  if (chosen.isEmpty()) return;
  UserFolders::rememberPictureFolder(chosen.constFirst());
  const int32_t index = view_.CurrentIndex();
  if (document().insertPictureFile(index, chosen.constFirst(), QString::fromUtf8(Messages::kStepInsert)) <
      0) {
    dialogs.message(refusedPictureText(chosen.constFirst()));
  }
  // The new picture (or, refused, the one that was selected) stays selected.
  view_.showPicture(index);
}

void PictureCommands::mnuUsunClick() {
  if (!selectionValid()) return;
  const std::vector<int32_t> chosen = view_.selectedPictures();
  if (chosen.empty()) return;
  // One question for all the pictures selected.
  const QString question = chosen.size() == 1
                               ? QString::fromUtf8(Messages::kConfirmDelete)
                                     .arg(document().store().picture(chosen.front())->nameText())
                               : QString::fromUtf8(Messages::kConfirmDeleteSelected).arg(chosen.size());
  if (!view_.dialogs().confirm(question)) return;
  document().deletePictures(chosen, stepName(Messages::kStepDeleteOne, Messages::kStepDeleteSeveral));
  // The neighbour takes the selection: the picture after the first one
  // deleted, or the last when none is after it.
  view_.showPicture(chosen.front());
}

// --- Order ---------------------------------------------------------------------------

void PictureCommands::mnuWLewoClick() { moveSelected(-1); }

void PictureCommands::mnuWPrawoClick() { moveSelected(+1); }

void PictureCommands::moveSelected(int step) {
  if (!selectionValid()) return;
  const std::vector<int32_t> chosen = view_.selectedPictures();
  applyOrder(orderMovingOnePlace(document().store().count(), chosen, step), chosen, view_.CurrentIndex(),
             stepName(Messages::kStepMoveOne, Messages::kStepMoveSeveral).of(chosen.size()));
}

void PictureCommands::movePictures(const std::vector<int32_t>& pictures, int32_t before) {
  if (!packageOpen()) return;
  const int32_t count = document().store().count();
  std::vector<int32_t> chosen;
  for (const int32_t n : pictures) {
    if (n >= 1 && n <= count) chosen.push_back(n);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (chosen.empty() || before < 1 || before > count + 1) return;
  const std::vector<int32_t> order = orderMovingBefore(count, chosen, before);
  // Dropped where they are: nothing to do, nothing to undo.
  if (std::is_sorted(order.begin(), order.end())) return;
  applyOrder(order, chosen, view_.CurrentIndex(),
             stepName(Messages::kStepMoveOne, Messages::kStepMoveSeveral).of(chosen.size()));
}

void PictureCommands::mnuSortujClick() {
  if (!packageOpen() || document().store().count() == 0) return;
  applyOrder(orderByName(document().store().records()), view_.selectedPictures(), view_.CurrentIndex(),
             QString::fromUtf8(Messages::kStepSort));
}

void PictureCommands::applyOrder(const std::vector<int32_t>& order, const std::vector<int32_t>& chosen,
                                 int32_t current, const QString& step) {
  document().reorderPictures(order, chosen, step);
  const std::vector<int32_t> places = placesAfter(order);
  std::vector<int32_t> selected;
  for (const int32_t n : chosen) selected.push_back(places[size_t(n)]);
  std::sort(selected.begin(), selected.end());
  const bool valid = current >= 1 && current <= document().store().count();
  const int32_t now = valid ? places[size_t(current)] : (selected.empty() ? 1 : selected.front());
  view_.selectPictures(selected, now);
}

// --- Names and contents -----------------------------------------------------------------

void PictureCommands::renamePicture(int32_t index, const QString& name) {
  if (document().store().picture(index) == nullptr) return;
  document().renamePicture(index, Win1250::fromUnicode(name, TImageRecord::kMaxNameLength),
                           QString::fromUtf8(Messages::kStepRename));
  view_.showPicture(index);
}

void PictureCommands::mnuObrocPrawoClick() { turnSelected(true); }

void PictureCommands::mnuObrocLewoClick() { turnSelected(false); }

void PictureCommands::turnSelected(bool clockwise) {
  if (!selectionValid()) return;
  const PackageStore& s = document().store();
  const std::vector<int32_t> chosen = view_.selectedPictures();
  const int32_t current = view_.CurrentIndex();
  const auto told = [&](int32_t n) {
    return QString::number(n) + QLatin1Char(' ') + s.picture(n)->nameText();
  };
  // Damaged pictures are left as they are, and so are those that fail.
  std::vector<int32_t> turnable;
  std::vector<int32_t> leftNumbers;
  for (const int32_t n : chosen) {
    if (view_.pictureDamaged(n)) {
      leftNumbers.push_back(n);
    } else {
      turnable.push_back(n);
    }
  }
  for (const auto& [n, error] : document().turnPictures(
           turnable, clockwise, stepName(Messages::kStepTurnOne, Messages::kStepTurnSeveral))) {
    leftNumbers.push_back(n);
  }
  std::sort(leftNumbers.begin(), leftNumbers.end());
  QStringList left;
  for (const int32_t n : leftNumbers) left << told(n);
  view_.selectPictures(chosen, current);
  if (!left.isEmpty()) {
    view_.dialogs().message(QString::fromUtf8(Messages::kNotTurned).arg(left.join(QLatin1Char('\n'))));
  }
}

// --- Undo --------------------------------------------------------------------------------

void PictureCommands::showTouched(const std::optional<std::vector<int32_t>>& touched) {
  if (touched) view_.selectPictures(*touched, touched->empty() ? 1 : touched->front());
  view_.refreshDetails();
}

void PictureCommands::mnuCofnijClick() {
  if (!document().undoStack().canUndo()) return;
  showTouched(document().undo());
}

void PictureCommands::mnuPonowClick() {
  if (!document().undoStack().canRedo()) return;
  showTouched(document().redo());
}

// --- Clipboard ---------------------------------------------------------------------------

void PictureCommands::mnuKopiujClick() {
  if (!selectionValid()) return;
  const PackageStore& s = document().store();
  // The pictures selected, in package order; in memory and on the desktop's
  // clipboard, never in a file.
  const std::vector<int32_t> chosen = view_.selectedPictures();
  std::vector<decltype(s.pictureBytes(1))> held;
  std::vector<PictureClipboard::Source> pictures;
  held.reserve(chosen.size());
  for (const int32_t n : chosen) {
    held.push_back(s.pictureBytes(n));
    pictures.push_back({s.picture(n), std::span<const uint8_t>(held.back().data(), held.back().size())});
  }
  const auto current = std::find(chosen.begin(), chosen.end(), view_.CurrentIndex());
  clipboard_.copy(pictures, current == chosen.end() ? 0 : size_t(current - chosen.begin()),
                  document().protection().isProtected());
  guardProcess_();
}

void PictureCommands::mnuWklejClick() {
  const PictureClipboard::Pictures copied = clipboard_.paste();
  if (copied.empty() || !packageOpen()) {
    if (copied.empty()) view_.dialogs().message(QString::fromUtf8(Messages::kNothingCopied));
    return;
  }
  // The pictures go in together at the selection (after the last one when
  // nothing is selected), in the order they were copied; each keeps what it
  // had, its name getting a "2" while there is room for it.
  const int32_t first = selectionValid() ? view_.CurrentIndex() : document().store().count() + 1;
  std::vector<PackageDocument::NewPicture> pictures;
  for (size_t i = 0; i < copied.size(); ++i) {
    TImageRecord pasted = copied.record(i);
    const std::string name = pasted.nameBytes();
    if (name.size() < static_cast<size_t>(TImageRecord::kMaxNameLength)) pasted.setNameBytes(name + '2');
    pictures.push_back({pasted, copied.bytes(i)});
  }
  // Undone as an insert, also when the package refused one part way; the
  // new pictures are selected, the first current.
  const int32_t before = document().store().count();
  const auto selectPasted = [&] {
    std::vector<int32_t> pasted(size_t(document().store().count() - before));
    for (size_t k = 0; k < pasted.size(); ++k) pasted[k] = first + int32_t(k);
    if (!pasted.empty()) view_.selectPictures(pasted, pasted.front());
  };
  try {
    document().insertPictures(first, pictures,
                              stepName(Messages::kStepPasteOne, Messages::kStepPasteSeveral));
  } catch (...) {
    selectPasted();
    throw;
  }
  selectPasted();
}

}  // namespace kadrix
