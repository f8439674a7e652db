// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PreviewController.h"

// Qt
#include <QWidget>

// Local
#include "app/CommandRunner.h"
#include "app/Dialogs.h"
#include "app/TForm2.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "platform/Exceptions.h"
#include "platform/Messages.h"
#include "store/PackageStore.h"

namespace kadrix {

PreviewController::PreviewController(PackageStore& store, PackageModel& model, PictureSelection& selection,
                                     CommandRunner& runner, Hooks hooks)
    : store_(store), model_(model), selection_(selection), runner_(runner), hooks_(std::move(hooks)) {}

void PreviewController::attach(TForm2* form) {
  form_ = form;
  // The form's next and previous controls call back into browse; with a null form nothing is
  // wired, and show, close, wipe and hide all do nothing.
  if (form_ != nullptr) form_->setBrowse([this](int step, bool wrap) { return browse(step, wrap); });
}

void PreviewController::show() {
  const int32_t index = selection_.current();
  if (store_.picture(index) == nullptr || form_ == nullptr) return;
  // The record is copied out of the store, so refuse can still name it after the load, the marking
  // and the refresh have run.
  const TImageRecord record = *store_.picture(index);
  const auto refuse = [&] {
    hooks_.dialogs().message(
        QString::fromUtf8(Messages::kDamagedNoPreview).arg(QString::number(index), record.nameText()));
  };
  // A picture already marked damaged is refused without another load.
  if (model_.damaged(index)) return refuse();
  // Not yet tried on the strip (a page a held key passed): damaged from now.
  const auto found = [&] {
    model_.markDamaged(index);
    hooks_.refresh();
    refuse();
  };
  LoadedPicture picture;
  // Only these two read errors mark the picture damaged; any other exception leaves show before
  // the form is touched and reaches the caller's command.
  try {
    picture = store_.loadUprightPicture(record);
  } catch (const EJpegError&) {
    return found();
  } catch (const EReadError&) {
    return found();
  }
  form_->setPicture(picture.JpegImage, picture.SourceBitmap);
  form_->setWindowTitle(record.nameText());
  if (auto* image = form_->findChild<QWidget*>(QStringLiteral("Image21"))) {
    image->setAccessibleName(QStringLiteral("Obraz %1").arg(record.nameText()));
  }
  form_->show();
  form_->raise();
  form_->activateWindow();
}

bool PreviewController::browse(int step, bool wrap) {
  const int32_t count = store_.count();
  const int32_t current = selection_.current();
  int32_t next = current + step;
  if (count == 0) return false;
  if (next < 1 || next > count) {
    if (!wrap) return false;
    // Wrapping maps any out-of-range index back into 1..count, e.g. count 10: next 11 gives ((10 %
    // 10) + 10) % 10 + 1 = 1, and next 0 gives ((-1 % 10) + 10) % 10 + 1 = 10; adding count before
    // the second % undoes C++'s negative remainder.
    next = ((next - 1) % count + count) % count + 1;
  }
  // With one picture and wrap, next lands back on current, so nothing is reselected or reshown.
  if (next == current) return false;
  bool shown = false;
  // shown turns true only once select and show have both returned inside the runner's command; if
  // either throws, browse never reports true.
  runner_.run([&] {
    hooks_.select(next);
    show();
    shown = true;
  });
  return shown;
}

void PreviewController::close() {
  if (form_ != nullptr) form_->close();
}

void PreviewController::wipe() {
  if (form_ != nullptr) form_->wipePicture();
}

void PreviewController::hide() {
  if (form_ != nullptr) form_->hide();
}

}  // namespace kadrix
