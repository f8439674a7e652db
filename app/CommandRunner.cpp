// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandRunner.h"

// Qt
#include <QApplication>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QWidget>

// Standard
#include <span>

// Local
#include "app/Dialogs.h"
#include "app/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/Messages.h"
#include "store/PackageStore.h"

namespace kadrix {

CommandRunner::CommandRunner(QWidget& window, const PackageStore& store, Hooks hooks)
    : window_(window), store_(store), hooks_(std::move(hooks)) {}

void CommandRunner::run(const std::function<void()>& command) {
  ++depth_;
  // Once the outermost command is done, whatever windows it opened and
  // closed, the keys go to the view again.
  struct Leave {
    CommandRunner& runner;
    ~Leave() {
      if (--runner.depth_ > 0) return;
      if (runner.hooks_.finished) runner.hooks_.finished();
      runner.focusView();
    }
  } leave{*this};
  if (dialogs_ != nullptr) {
    ErrorReport::run(*dialogs_, command);
    // The damaged pictures it met, once the outermost command is done.
    if (depth_ == 1) ErrorReport::run(*dialogs_, [this] { tellDamaged(); });
    return;
  }
  try {
    command();
  } catch (const std::exception& e) {
    ErrorReport::show(&window_, QString::fromStdString(Messages::describe(e)));
  }
}

void CommandRunner::noteDamaged(int32_t n, const std::exception_ptr& error) {
  const TImageRecord* record = store_.picture(n);
  if (record == nullptr) return;
  // A package file another program changed spoils every picture read from
  // it: that is told once, not once for each picture that met it.
  try {
    std::rethrow_exception(error);
  } catch (const EFileChanged& e) {
    if (!fileChangeTold_) damageToTell_ << ErrorReport::text(QString::fromStdString(Messages::describe(e)));
    fileChangeTold_ = true;
    return;
  } catch (...) {
  }
  // Told once per picture: known by its bytes, or by where they should be
  // when they lie outside the data block.
  std::pair<int64_t, size_t> identity{-1 - int64_t{record->Offset}, size_t(record->Size)};
  try {
    const StoredBytes bytes = store_.storedBytes(*record);
    identity = {static_cast<int64_t>(bytes.size()),
                qHash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size())))};
  } catch (const EReadError&) {
  } catch (const EFileChanged&) {
  }
  if (!damageTold_.insert(identity).second) return;
  QString why;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    why = ErrorReport::text(QString::fromStdString(Messages::describe(e)));
  }
  damageToTell_
      << QString::fromUtf8(Messages::kPictureUnreadable).arg(QString::number(n), record->nameText(), why);
}

void CommandRunner::tellDamaged() {
  if (damageToTell_.isEmpty()) return;
  const QString text = damageToTell_.join(QLatin1Char('\n'));
  damageToTell_.clear();
  if (hooks_.refresh) hooks_.refresh();
  dialogs_->message(text);
}

void CommandRunner::focusView() {
  // Not while a modal window is open: it keeps the keys until it closes.
  if ((hooks_.ending && hooks_.ending()) || modalWindowOpen()) return;
  if (QWidget* view = hooks_.view ? hooks_.view() : nullptr) view->setFocus(Qt::OtherFocusReason);
  // A closed dialog does not always hand the activation back (it depends on
  // the window manager): with no visible window active, the keys would go
  // nowhere until a click.
  const QWidget* active = QApplication::activeWindow();
  if (window_.isVisible() && (active == nullptr || !active->isVisible())) window_.activateWindow();
}

void CommandRunner::focusViewAfterMenus() {
  // Not while a menu is still open (one menu of the bar closes as the next
  // opens). The menu bar itself gives the keys back: Escape closes a menu
  // opened from the keyboard altogether, as on the common desktops.
  if (QApplication::activePopupWidget() != nullptr) return;
  focusView();
}

bool CommandRunner::modalWindowOpen() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != &window_;
}

}  // namespace kadrix
