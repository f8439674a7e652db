// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFHaslo.h"

// Qt
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QSettings>

// Local
#include "app/Hint.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"

namespace kadrix {

namespace {

// Masks typed characters with the letter x.
class XMaskStyle : public QProxyStyle {
 public:
  // Qt asks the style which character to draw for each typed one while the echo mode is Password.
  // Answering 'x' keeps the mask in step with passwordChar(), which reports 'x' exactly in that
  // mode. Every other hint goes to the base style unchanged.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return 'x';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// The client area is fixed in pixels. The bottom kBottomHeight strip holds the OK and Cancel
// buttons, and the upper 124 − 41 = 83 pixels hold the prompt, the field and ">>".
constexpr int kClientWidth = 291;
constexpr int kClientHeight = 124;
constexpr int kBottomHeight = 41;

}  // namespace

TFHaslo::TFHaslo(QLabel* mirror, QMenu* popupMenu, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mirror_(mirror),
      owner_(owner) {
  setObjectName(QStringLiteral("FHaslo"));
  setWindowTitle(QString::fromUtf8("Wprowadzenie hasła"));
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  look::styleDialogWindow(this, 11, popupMenu);

  using Bevel = BevelPanel::Bevel;
  Panel1 = new BevelPanel(Bevel::Lowered, Bevel::Lowered, this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // The bottom panel starts at y = 124 − 41 = 83, where Panel2 ends, so the two panels tile the
  // client area with no gap or overlap.
  Panel1->setGeometry(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight);
  btnOK = new QPushButton(QStringLiteral("&OK"), Panel1);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(160, 8, 75, 25);
  btnAnuluj = new QPushButton(QStringLiteral("&Anuluj"), Panel1);
  btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
  btnAnuluj->setGeometry(56, 8, 75, 25);

  Panel2 = new BevelPanel(Bevel::Lowered, Bevel::Lowered, this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(0, 0, kClientWidth, kClientHeight - kBottomHeight);
  StaticText2 = new QLabel(QStringLiteral(" "), Panel2);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setGeometry(2, 2, 287, 17);
  StaticText1 = new QLabel(QString::fromUtf8(kPromptText), Panel2);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(2, 19, 287, 20);
  StaticText1->setAlignment(Qt::AlignCenter);
  StaticText1->setFont(look::windowFont(13, true));
  QPalette blue = StaticText1->palette();
  blue.setColor(QPalette::WindowText, look::kBlue);
  StaticText1->setPalette(blue);
  Edit1 = new QLineEdit(Panel2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(48, 48, 161, 21);
  // The style is parented to Edit1 so that it is deleted with the field, because QWidget::setStyle
  // does not take ownership of the style it is given.
  auto* maskStyle = new XMaskStyle;
  maskStyle->setParent(Edit1);
  Edit1->setStyle(maskStyle);
  btnUkryj = new QPushButton(QStringLiteral(">>"), Panel2);
  btnUkryj->setObjectName(QStringLiteral("btnUkryj"));
  btnUkryj->setGeometry(208, 46, 28, 25);

  // Enter and Escape are handled in keyPressEvent: OK and Cancel whatever
  // control has the focus, so no button is the default one.
  for (QPushButton* b : {btnOK, btnAnuluj, btnUkryj}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  setTabOrder(btnOK, btnAnuluj);
  setTabOrder(btnAnuluj, Edit1);
  setTabOrder(Edit1, btnUkryj);

  Hint::set(btnOK, QString::fromUtf8(
                       "|Zamyka to okno a znaki wprowadzone do pola powyżej będą obowiązującym hasłem"));
  Hint::set(btnAnuluj, QString::fromUtf8("|Anuluje wprowadzone wyżej znaki i zamyka to okno"));
  Hint::set(Edit1, QString::fromUtf8("|Wprowadzane znaki hasła - dowolne. Ich długość również dowolna"));
  Hint::set(btnUkryj,
            QString::fromUtf8(
                "|Jeżeli znaki hasła są ukryte pod znakami X to tpo kliku będą widoczne i odwrotnie"));

  // For screen readers: the field is the password, the prompt its label, and
  // ">>" says what it does next (setMasked).
  Edit1->setAccessibleName(QString::fromUtf8("Hasło"));
  StaticText1->setBuddy(Edit1);
  btnUkryj->setAccessibleName(QString::fromUtf8("Ukryj hasło"));

  // done() ends exec() with its argument, so OK returns 1 and Cancel returns 2. Closing by the
  // title bar's button goes through QDialog's reject() and returns 0 instead.
  connect(btnOK, &QPushButton::clicked, this, [this] { done(kResultOK); });
  connect(btnAnuluj, &QPushButton::clicked, this, [this] { done(kResultCancel); });
  connect(btnUkryj, &QPushButton::clicked, this, [this] { btnUkryjClick(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  // Larger desktop text grows the window and everything in it.
  look::scaleWindow(this);
}

// Opens the same native per-user store, under the same organisation and application names, as
// TFmain's userSettings. A missing key gives an invalid QVariant, whose toString() is an empty
// string.
QString TFHaslo::loadDefaultPasswordText() {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                           QStringLiteral("Kadrix"));
  return settings.value(QString::fromLatin1(kSettingsKey)).toString();
}

// Folds every result but 1 into kResultCancel, including 0 from the title bar's close button.
// Callers therefore only ever see the two published values.
int TFHaslo::showModal() { return exec() == kResultOK ? kResultOK : kResultCancel; }

// The prompt replaces the usual one for this showing only. Once exec() returns, the usual text and
// an empty accessible description are put back, so a later showModal() without a prompt does not
// inherit them.
int TFHaslo::showModal(const QString& prompt) {
  // A long file name is shortened in the middle to fit the line; the whole
  // prompt stays the field's accessible description.
  StaticText1->setText(Hint::fitted(prompt, StaticText1->fontMetrics(), StaticText1->width()));
  Edit1->setAccessibleDescription(prompt);
  const int result = showModal();
  StaticText1->setText(QString::fromUtf8(kPromptText));
  Edit1->setAccessibleDescription(QString());
  return result;
}

void TFHaslo::setMasked(bool masked) {
  Edit1->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  btnUkryj->setAccessibleName(QString::fromUtf8(masked ? "Pokaż hasło" : "Ukryj hasło"));
}

QString TFHaslo::password() const { return Edit1->text(); }

// Clearing the field emits textChanged only when it held text. The mirror is also cleared
// directly, so it ends empty either way.
void TFHaslo::forget() {
  Edit1->clear();
  mirror_->clear();
}

// The mask state is read back from the echo mode rather than kept in a flag, so it cannot disagree
// with what the field shows. A null QChar means the text is shown plainly.
QChar TFHaslo::passwordChar() const {
  return Edit1->echoMode() == QLineEdit::Password ? QChar(QLatin1Char('x')) : QChar();
}

// Runs from showEvent on every showing. It masks the field, then replaces whatever the field held
// with DefaultPasswordText. The explicit copy keeps the mirror equal to the field even when
// setText fires no change signal.
void TFHaslo::FormShow() {
  setMasked(true);
  Edit1->setText(DefaultPasswordText);
  mirror_->setText(Edit1->text());
}

void TFHaslo::Edit1Change() { mirror_->setText(Edit1->text()); }

// Toggles the mask. While masked, passwordChar() is 'x', the comparison is false and
// setMasked(false) unmasks. While unmasked, it is a null QChar, the comparison is true and the
// field is masked again.
void TFHaslo::btnUkryjClick() { setMasked(passwordChar() != QLatin1Char('x')); }

// The dialog is centred on the owner's frame: if the owner's frame centre is (640, 400), the
// dialog's rectangle is moved so that its centre lands there. Without an owner, the position Qt
// chose is kept.
void TFHaslo::showEvent(QShowEvent* event) {
  if (owner_) {
    QRect r = geometry();
    r.moveCenter(owner_->frameGeometry().center());
    move(r.topLeft());
  }
  // The field is reset and masked before the base class makes the dialog visible.
  FormShow();
  // The password is typed first: the field takes the focus at every showing,
  // whatever had it when the dialog last closed.
  Edit1->setFocus(Qt::OtherFocusReason);
  QDialog::showEvent(event);
}

void TFHaslo::keyPressEvent(QKeyEvent* event) {
  // KeypadModifier is stripped so that the keypad's Enter counts as unmodified. Ctrl+Enter,
  // Shift+Escape and the like fall through to QDialog.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    // click() emits clicked, so the key takes the same path as a mouse click, through the
    // connection to done().
    btnOK->click();
    return;
  }
  if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape) {
    event->accept();
    btnAnuluj->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace kadrix
