// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtDialogs.h"

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

// Local
#include <algorithm>
#include <memory>

#include "app/ECommandCancelled.h"
#include "app/ErrorReport.h"
#include "app/TFHaslo.h"
#include "display/widgets/PicturePreview.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

// Every message box and progress dialog carries ErrorReport::kTitle as its window title.
QString title() { return QString::fromLatin1(ErrorReport::kTitle); }

// Leading stars and dots are stripped, so "*.PAK" or ".PAK" becomes "PAK", the form
// setDefaultSuffix takes; a text made only of stars and dots becomes empty.
QString suffixOf(const QString& defaultExt) {
  QString suffix = defaultExt;
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  return suffix;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* owner, TFHaslo* passwordDialog, std::function<bool()> ending)
    : owner_(owner), passwordDialog_(passwordDialog), ending_(std::move(ending)) {}

void QtDialogs::checkEnding() const {
  // With no ending function set, this never cancels; otherwise a program end turns the dialog call
  // into an ECommandCancelled raised to the command.
  if (ending_ && ending_()) throw ECommandCancelled();
}

class QtDialogs::QtProgress final : public Progress {
 public:
  // Values are scaled to 1000 steps so int64 work sizes fit the dialog's int range, e.g. 3 of 6 GB
  // done shows 500.
  static constexpr int kSteps = 1000;  // the dialog's own range

  QtProgress(QtDialogs& owner, const QString& text, int64_t maximum, bool cancellable)
      : owner_(owner), text_(text), maximum_(maximum), cancellable_(cancellable) {
    // The progress registers itself so afterModal can restart its clock; the destructor clears the
    // pointer only if no newer progress has taken its place.
    owner_.progress_ = this;
    clock_.start();
  }
  ~QtProgress() override {
    if (owner_.progress_ == this) owner_.progress_ = nullptr;
  }

  void setMaximum(int64_t maximum) override { maximum_ = maximum; }

  // A maximum of 0: work of unknown length, shown as a busy bar.
  void setValue(int64_t value) override {
    // The dialog is made lazily: nothing shows before kShowAfterMs, and work that reaches its
    // maximum sooner never shows a dialog.
    if (!dialog_) {
      const bool busy = maximum_ == 0;
      if (busy) {
        // Until the dialog shows, the windows are still drawn (a closed
        // password dialog leaves nothing behind), and take no input.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
      // A busy bar has no end, so it appears once the delay has passed whatever the value; e.g. 40
      // of 100 at 300 ms shows nothing, the same at 600 ms shows the dialog.
      if (clock_.elapsed() < kShowAfterMs || (!busy && value >= maximum_)) return;
      show();
    }
    if (maximum_ == 0) {
      dialog_->setRange(0, 0);
    } else {
      // The range is set back to 0..kSteps when a busy value left it at 0..0.
      if (dialog_->maximum() != kSteps) dialog_->setRange(0, kSteps);
      // A negative value, or one past the maximum, is clamped first; the multiplication comes
      // before the division, e.g. 2500 of 1000000 gives 2 rather than 0.
      const int64_t clamped = std::clamp<int64_t>(value, 0, maximum_);
      dialog_->setValue(static_cast<int>(clamped * kSteps / maximum_));
    }
    // The dialog is application-modal: input reaches it alone.
    QCoreApplication::processEvents();
    // Checked after the events have run, so a program end asked for while they ran stops the work
    // at this step.
    owner_.checkEnding();
  }

  bool wasCancelled() override {
    owner_.checkEnding();
    // Without a Cancel button, or before the dialog exists, nothing can have been cancelled, so
    // both cases give false; checkEnding runs first, so a program end raises instead of answering.
    return cancellable_ && dialog_ && dialog_->wasCanceled();
  }

  // Time the user spends in another dialog is not the work's.
  void restartClock() {
    // Only while no dialog shows: time in a password prompt then postpones its appearance, and
    // once the dialog is up the clock no longer matters.
    if (!dialog_) clock_.restart();
  }

 private:
  void show() {
    // An empty cancel text gives QProgressDialog no Cancel button.
    const QString cancelText = cancellable_ ? QStringLiteral("Anuluj") : QString();
    dialog_ = std::make_unique<QProgressDialog>(text_, cancelText, 0, kSteps, owner_.owner_);
    dialog_->setWindowTitle(title());
    dialog_->setWindowModality(Qt::ApplicationModal);
    // Without auto-close and auto-reset the dialog stays at its last value until the Progress is
    // destroyed, which destroys dialog_ with it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // The delay has already been waited out by setValue, so Qt's own minimum duration is turned
    // off and the dialog shows at once.
    dialog_->setMinimumDuration(0);
    // Escape, closing the window and the program's end all count as Cancel.
    if (cancellable_)
      QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(), &QProgressDialog::cancel);
    dialog_->show();
  }

  QtDialogs& owner_;
  QString text_;
  int64_t maximum_;
  bool cancellable_;
  QElapsedTimer clock_;
  std::unique_ptr<QProgressDialog> dialog_;
};

void QtDialogs::afterModal() const {
  // The running progress's show delay starts again, so time the user spent in this dialog is not
  // counted as work.
  if (progress_ != nullptr) progress_->restartClock();
  checkEnding();
}

std::unique_ptr<Progress> QtDialogs::beginProgress(const QString& text, int64_t maximum, bool cancellable) {
  return std::make_unique<QtProgress>(*this, text, maximum, cancellable);
}

QStringList QtDialogs::nameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  // Parts come in pairs, description then patterns; an odd last part is dropped. E.g. "Pakiety
  // (*.PAK)|*.PAK|Wszystkie|*.*" gives "Pakiety (*.PAK) (*.PAK)" and "Wszystkie (*) (*)", shown as
  // "Pakiety (*.PAK)" and "Wszystkie (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" means any file, also one without a dot in its name.
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    const QString joined = patterns.join(QLatin1Char(' '));
    // The dialog hides the last parenthesis, the one it filters by; what is
    // left is the label, which names the patterns once: the description's
    // own list where it has one, else the patterns themselves.
    const QString description = parts.at(i).trimmed();
    const QString label = description.endsWith(QLatin1Char(')'))
                              ? description
                              : QStringLiteral("%1 (%2)").arg(description, joined);
    result.append(QStringLiteral("%1 (%2)").arg(label, joined));
  }
  return result;
}

void QtDialogs::prepareFileDialog(QFileDialog& dialog, const FileDialogSpec& request) {
  // Qt's own dialog: it speaks the program's language, matches names in
  // either letter case and has room for the picture preview.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // Clearing CaseSensitive lets "*.PAK" match a file named "foto.pak".
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  const QStringList filters = nameFilters(request.filter);
  dialog.setNameFilters(filters);
  // filterIndex counts from 1; 0 or an index past the list leaves the dialog's own choice.
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters.at(request.filterIndex - 1));
  }
  if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
  if (!request.defaultExt.isEmpty()) dialog.setDefaultSuffix(suffixOf(request.defaultExt));
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (request.picturePreview) {
    // Parented to the dialog, the preview is deleted with it.
    auto* preview = new PicturePreview(&dialog);
    preview->setObjectName(QStringLiteral("picturePreview"));
    // Beside the file list, the full height of the dialog's grid.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      // The pane goes into a new column to the right of the existing ones, spanning every row.
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    // Wider by the pane, so the list keeps its room.
    dialog.resize(dialog.sizeHint().width() + preview->sizeHint().width(), dialog.sizeHint().height());
    // Each file the user moves to in the list is passed to the preview.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showFile);
  }
}

QStringList QtDialogs::openFiles(const FileDialogSpec& request, bool multiSelect) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  prepareFileDialog(dialog, request);
  const int result = dialog.exec();
  // afterModal runs before the result is used, so a program end during the dialog raises
  // ECommandCancelled instead of returning the chosen files.
  afterModal();
  return result == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString QtDialogs::saveFile(const FileDialogSpec& request) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt asks before replacing an existing file by default; the request can switch that off.
  if (!request.askBeforeReplacing) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  prepareFileDialog(dialog, request);
  const int result = dialog.exec();
  afterModal();
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

QString QtDialogs::chooseFolder(const FileDialogSpec& request) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The folder chooser skips prepareFileDialog: no filters, file name or preview, only Qt's own
  // dialog and the start folder.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
  const int result = dialog.exec();
  afterModal();
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

QString QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& defaultText) {
  QInputDialog dialog(owner_);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(defaultText);
  // The dialog takes its size from its layout: the field sets the width.
  if (auto* field = dialog.findChild<QLineEdit*>()) {
    // margins is the dialog's width beyond the field; taking it off the caption's width makes the
    // whole dialog about that wide, e.g. caption 400, dialog 300, field 200 gives margins 100 and
    // a field of at least 300.
    const int margins = dialog.sizeHint().width() - field->sizeHint().width();
    field->setMinimumWidth(widthForCaption(dialog, caption) - margins);
  }
  const int result = dialog.exec();
  afterModal();
  // Cancel gives an empty string, as does accepting an empty field.
  return result == QDialog::Accepted ? dialog.textValue() : QString();
}

int QtDialogs::widthForCaption(const QWidget& window, const QString& caption) {
  // The title bar is drawn by the window manager in a font of its own, often
  // bold and larger, beside its icon and buttons: room for both.
  QFont title = window.font();
  title.setBold(true);
  const int text = QFontMetrics(title).horizontalAdvance(caption);
  // E.g. a caption 200 px wide in bold needs 200 * 5 / 4 + 140 = 390 px; the window's own minimum
  // size hint is the floor.
  return std::max(window.minimumSizeHint().width(), text * 5 / 4 + kTitleButtonsWidth);
}

void QtDialogs::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, owner_);
  box.exec();
  // Even a plain message ends with afterModal, so a program end during it raises
  // ECommandCancelled.
  afterModal();
}

bool QtDialogs::confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, owner_);
  const int answer = box.exec();
  afterModal();
  return answer == QMessageBox::Yes;
}

SaveChangesAnswer QtDialogs::saveChanges(const QString& text) {
  // NoButton leaves only the three buttons added below.
  QMessageBox box(QMessageBox::Warning, title(), text, QMessageBox::NoButton, owner_);
  QPushButton* save = box.addButton(QStringLiteral("Zapisz"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Nie zapisuj"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  // Escape clicks Cancel, and the fallback return below makes any answer other than Save or
  // Discard count as Cancel.
  box.setEscapeButton(cancel);
  box.exec();
  afterModal();
  if (box.clickedButton() == save) return SaveChangesAnswer::Save;
  if (box.clickedButton() == discard) return SaveChangesAnswer::Discard;
  return SaveChangesAnswer::Cancel;
}

bool QtDialogs::offerRecovery(const QString& text) {
  QMessageBox box(QMessageBox::Warning, title(), text, QMessageBox::NoButton, owner_);
  QPushButton* recover = box.addButton(QString::fromUtf8(Messages::kRecoverButton), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QString::fromUtf8(Messages::kCancelButton), QMessageBox::RejectRole);
  box.setDefaultButton(recover);
  box.setEscapeButton(cancel);
  box.exec();
  afterModal();
  // Only a click on the recover button gives true; Escape or closing the box gives false.
  return box.clickedButton() == recover;
}

int QtDialogs::password(const QString& prompt) {
  // An empty prompt calls showModal without one, leaving the prompt to TFHaslo; its int result is
  // passed on unchanged.
  const int result = prompt.isEmpty() ? passwordDialog_->showModal() : passwordDialog_->showModal(prompt);
  afterModal();
  return result;
}

ProtectionAnswer QtDialogs::keepProtection(const QString& text) {
  QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, owner_);
  QPushButton* keep =
      box.addButton(QString::fromUtf8(Messages::kKeepProtectionButton), QMessageBox::AcceptRole);
  QPushButton* remove =
      box.addButton(QString::fromUtf8(Messages::kRemoveProtectionButton), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QString::fromUtf8(Messages::kCancelButton), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(cancel);
  box.exec();
  afterModal();
  if (box.clickedButton() == keep) return ProtectionAnswer::Keep;
  if (box.clickedButton() == remove) return ProtectionAnswer::Remove;
  // Escape, closing the box, or any button other than keep or remove counts as Cancel.
  return ProtectionAnswer::Cancel;
}

int QtDialogs::repeatPassword() {
  // The same password dialog asks again with TFHaslo's repeat prompt.
  const int result = passwordDialog_->showModal(QString::fromUtf8(TFHaslo::kRepeatPromptText));
  afterModal();
  return result;
}

// The error report calls no afterModal, so this method adds no program-end check of its own.
void QtDialogs::errorReport(const QString& message) { ErrorReport::show(owner_, message); }

}  // namespace kadrix
