// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NameEditor.h"

// Qt
#include <QKeyEvent>
#include <QValidator>

// Local
#include "app/ShortcutRouter.h"
#include "platform/Win1250.h"
#include "store/TImageRecord.h"

namespace kadrix {

namespace {

// Only text the code page can hold.
class CodePageValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return Win1250::canEncode(input) ? Acceptable : Invalid;
  }
};

}  // namespace

NameEditor::NameEditor(const QString& name, Done done, QWidget* parent)
    : QLineEdit(parent), done_(std::move(done)) {
  setObjectName(QStringLiteral("NameEditor"));
  setMaxLength(TImageRecord::kMaxNameLength);
  setValidator(new CodePageValidator(this));
  setText(name);
  selectAll();
  setProperty(ShortcutRouter::kOwnKeysProperty, true);
  setAccessibleName(QStringLiteral("Nazwa obrazu"));
}

void NameEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return finish(true);
    case Qt::Key_Escape:
      event->accept();
      return finish(false);
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void NameEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A menu or a popup opened over it takes the focus only for a while.
  if (event->reason() != Qt::PopupFocusReason) finish(true);
}

void NameEditor::finish(bool accepted) {
  if (finished_) return;
  finished_ = true;
  hide();
  deleteLater();
  if (done_) done_(accepted, text());
}

}  // namespace kadrix
