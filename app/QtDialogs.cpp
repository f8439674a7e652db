#include "app/QtDialogs.h"

// Qt
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

// Local
#include "app/ECommandCancelled.h"
#include "app/ErrorReport.h"
#include "app/TFHaslo.h"

namespace kadrix {

namespace {

QString title() { return QString::fromLatin1(ErrorReport::kTitle); }

QString suffixOf(const QString& defaultExt) {
  QString suffix = defaultExt;
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  return suffix;
}

void prepare(QFileDialog& dialog, const FileDialogSpec& spec) {
  const QStringList filters = QtDialogs::nameFilters(spec.filter);
  dialog.setNameFilters(filters);
  if (spec.filterIndex >= 1 && spec.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters.at(spec.filterIndex - 1));
  }
  if (!spec.initialDir.isEmpty()) dialog.setDirectory(spec.initialDir);
  if (!spec.defaultExt.isEmpty()) dialog.setDefaultSuffix(suffixOf(spec.defaultExt));
  if (!spec.fileName.isEmpty()) dialog.selectFile(spec.fileName);
}

}  // namespace

QtDialogs::QtDialogs(QWidget* owner, TFHaslo* passwordDialog, std::function<bool()> ending)
    : owner_(owner), passwordDialog_(passwordDialog), ending_(std::move(ending)) {}

void QtDialogs::checkEnding() const {
  if (ending_ && ending_()) throw ECommandCancelled();
}

QStringList QtDialogs::nameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    result.append(QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.join(QLatin1Char(' '))));
  }
  return result;
}

QStringList QtDialogs::openFiles(const FileDialogSpec& spec, bool multiSelect) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  prepare(dialog, spec);
  const int result = dialog.exec();
  checkEnding();
  return result == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString QtDialogs::saveFile(const FileDialogSpec& spec) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  prepare(dialog, spec);
  const int result = dialog.exec();
  checkEnding();
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

QString QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& defaultText) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner_, caption, prompt, QLineEdit::Normal, defaultText, &ok);
  checkEnding();
  return ok ? text : QString();
}

void QtDialogs::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, owner_);
  box.exec();
  checkEnding();
}

bool QtDialogs::confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, owner_);
  const int answer = box.exec();
  checkEnding();
  return answer == QMessageBox::Yes;
}

int QtDialogs::password() {
  const int result = passwordDialog_->showModal();
  checkEnding();
  return result;
}

void QtDialogs::errorReport(const QString& message) { ErrorReport::show(owner_, message); }

}  // namespace kadrix
