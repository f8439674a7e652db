// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFPomoc.h"

// Qt
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Local
#include "app/HelpText.h"
#include "app/Hint.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"

namespace kadrix {

namespace {
// The help window's client area is fixed. The bottom 41 pixels hold the close button, and the
// remaining 392 − 41 = 351 pixels hold the memo panel.
constexpr int kClientWidth = 596;
constexpr int kClientHeight = 392;
constexpr int kBottomHeight = 41;
}  // namespace

TFPomoc::TFPomoc(QMenu* popupMenu, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FPomoc"));
  setWindowTitle(QStringLiteral("Pomoc"));
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  look::styleDialogWindow(this, 13, popupMenu);

  using Bevel = BevelPanel::Bevel;
  pnlDolny = new BevelPanel(Bevel::Lowered, Bevel::Lowered, this);
  pnlDolny->setObjectName(QStringLiteral("pnlDolny"));
  pnlDolny->setGeometry(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight);
  bitZamknij = new QPushButton(QStringLiteral("&Zamknij"), pnlDolny);
  bitZamknij->setObjectName(QStringLiteral("bitZamknij"));
  // The button is centred horizontally: 222 + 153 / 2 = 298.5, the middle of the 596-pixel width.
  bitZamknij->setGeometry(222, 8, 153, 28);
  QIcon icon;
  const QPixmap check = checkGlyph();
  icon.addPixmap(check, QIcon::Normal);
  // The disabled pixmap is derived from the same glyph through QIcon's Disabled mode. A disabled
  // button therefore shows a greyed check rather than the green one.
  icon.addPixmap(QIcon(check).pixmap(check.size(), QIcon::Disabled), QIcon::Disabled);
  bitZamknij->setIcon(icon);
  bitZamknij->setIconSize(check.size());
  bitZamknij->setAutoDefault(false);
  Hint::set(bitZamknij, QStringLiteral("|Zamyka okno pomocy"));
  // exec() returns QDialog::Accepted (1) from this button. The title bar's close button goes
  // through reject() and returns 0.
  connect(bitZamknij, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

  Panel1 = new BevelPanel(Bevel::Lowered, Bevel::Lowered, this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, kClientWidth, kClientHeight - kBottomHeight);
  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setPlainText(helpText());
  auto* layout = new QVBoxLayout(Panel1);
  // Margins equal to the bevel's border width let the memo fill the panel without covering its
  // bevelled edge.
  layout->setContentsMargins(Panel1->borderWidth(), Panel1->borderWidth(), Panel1->borderWidth(),
                             Panel1->borderWidth());
  layout->addWidget(Memo1);
  // Larger desktop text grows the window and everything in it.
  look::scaleWindow(this);
}

// The pixmap is filled transparent so that only the stroke shows. The stroke is a three-point path
// (3,9)→(7,14)→(15,4), 3 pixels wide with round caps and joins, which stays inside the 18 × 18
// pixmap.
QPixmap TFPomoc::checkGlyph() {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(look::kGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath path;
  path.moveTo(3, 9);
  path.lineTo(7, 14);
  path.lineTo(15, 4);
  p.drawPath(path);
  return pixmap;
}

void TFPomoc::showEvent(QShowEvent* event) {
  // Each showing centres the frame on the primary screen's full geometry. With no primary screen,
  // the position Qt chose is kept.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->geometry().center());
    move(r.topLeft());
  }
  QDialog::showEvent(event);
}

}  // namespace kadrix
