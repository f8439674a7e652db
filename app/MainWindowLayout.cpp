// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowLayout.h"

// Qt
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpressionValidator>
#include <QScreen>

// Standard
#include <algorithm>

// Local
#include "app/CommandMenus.h"
#include "app/ControlDescriptions.h"
#include "app/Hint.h"
#include "display/PackageModel.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"
#include "display/widgets/ThumbnailGrid.h"
#include "display/widgets/ThumbnailStrip.h"

namespace kadrix {

namespace {

QLabel* staticText(const char* name, const char* text, QWidget* parent, int x, int y, int w, int h) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, w, h);
  return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  widget->setPalette(pal);
}

// An edit field that reads like a label: no border, blue bold text on the
// panel's colour. maxLength limits typing only, as a programmatic text may be
// longer.
QLineEdit* labelEdit(const char* name, const char* text, int maxLength, bool readOnly, QWidget* parent, int x,
                     int y, int w, int h) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(x, y, w, h);
  edit->setFrame(false);
  edit->setReadOnly(readOnly);
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,%1}").arg(maxLength)), edit));
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, look::kButtonFace);
  pal.setColor(QPalette::Text, look::kBlue);
  edit->setPalette(pal);
  edit->setTextMargins(0, 0, 0, 0);
  return edit;
}

}  // namespace

MainWindowLayout::MainWindowLayout(QMainWindow& window, CommandMenus& menus, PackageModel& model,
                                   PictureSelection& selection)
    : window_(window), menus_(menus), model_(model) {
  window_.setMenuBar(menus_.MainMenu1);

  auto* client = new QWidget(&window_);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(kClientWidth, kClientHeight);
  client->setAutoFillBackground(true);
  // The client area keeps its grey face in every colour scheme, and so the
  // text on it its dark colours; the menu bar follows the desktop.
  QPalette pal = look::fixedSurface(client->palette(), look::kButtonFace);
  pal.setColor(QPalette::Button, look::kButtonFace);
  pal.setColor(QPalette::ButtonText, look::textColorOn(look::kButtonFace));
  client->setPalette(pal);
  window_.setCentralWidget(client);

  buildTopPanel(client);
  Panel1 = new ThumbnailStrip(model, selection, client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 32, kClientWidth, 148);
  Panel1->setFocus();

  Siatka = new ThumbnailGrid(model, selection, client);
  Siatka->setObjectName(QStringLiteral("Siatka"));
  Siatka->hide();
  buildBottomPanels(client);

  usePopup(&window_);
  usePopup(edNazwa);
  describeMainWindow(window_, *Panel1);
  QWidget::setTabOrder(Panel1, edIlosc);
  QWidget::setTabOrder(edIlosc, edNazwa);
  QWidget::setTabOrder(edNazwa, edRoz);
  QWidget::setTabOrder(edRoz, edRozmiar);
}

DetailsPanel::Fields MainWindowLayout::detailFields() const {
  return DetailsPanel::Fields{edIlosc, edNazwa, edRoz, edRozmiar, lblPakiet};
}

void MainWindowLayout::setHintWindows(const QList<QWidget*>& windows) {
  hintWindows_.clear();
  for (QWidget* w : windows) hintWindows_ << QPointer<QWidget>(w);
}

void MainWindowLayout::layOutForText() {
  // At the layout's text size every control keeps the place it was built
  // at. Larger text grows the heights and the texts' widths; the strip's
  // cells and buttons keep their pixels, so the top panel's four pairs of
  // label and field wrap onto more rows rather than widen the window, and
  // the hint line wraps its longer hints.
  const double scale = look::textScale();
  const auto sc = [](int v) { return look::scaled(v); };
  const QFontMetrics metrics(window_.font());
  struct Pair {
    QLabel* label;
    int labelWidth;
    QLineEdit* field;
    int fieldOffset;
    int fieldWidth;
    int gapAfter;
  };
  const Pair pairs[] = {{StaticText1, 148, edIlosc, 152, 36, 44},
                        {StaticText2, 49, edNazwa, 50, 103, 23},
                        {StaticText4, 35, edRoz, 34, 34, 28},
                        {StaticText5, 65, edRozmiar, 72, 185, 0}};
  const int margin = sc(8);
  const int rowHeight = sc(24);
  int x = margin;
  int row = 0;
  for (const Pair& p : pairs) {
    const int grown =
        scale > 1.0 ? std::max(0, metrics.horizontalAdvance(p.label->text()) - sc(p.labelWidth)) : 0;
    const int width = sc(p.fieldOffset) + grown + sc(p.fieldWidth);
    if (x > margin && x + width > kClientWidth - margin) {
      x = margin;
      ++row;
    }
    const int y = margin + row * rowHeight;
    p.label->setGeometry(x, y, sc(p.labelWidth) + grown, sc(20));
    p.field->setGeometry(x + sc(p.fieldOffset) + grown, y, sc(p.fieldWidth), sc(18));
    x += width + sc(p.gapAfter);
  }
  lblHaslo->setGeometry(sc(776), margin, sc(59), sc(16));
  const int topHeight = margin + (row + 1) * rowHeight;
  Panel2->setGeometry(0, 0, kClientWidth, topHeight);

  // The name cells grow with their text; the thumbnails above them do not.
  // When an eleven-letter name no longer fits beside a three-digit number,
  // the cells take two lines: the number, and the name below it across the
  // cell.
  const QFontMetrics cellMetrics(Panel1->Pnom(0)->font());
  const int oneLine = 5 + cellMetrics.horizontalAdvance(QStringLiteral("000")) + BevelPanel::kCaptionGap +
                      11 * cellMetrics.averageCharWidth() + Panel1->Pnom(0)->borderWidth();
  const int nameHeight = oneLine <= Panel1->Pnom(0)->width() ? sc(21) : 3 + 2 * cellMetrics.height() + 3;
  int stripHeight = 148;
  for (int i = 0; i < ThumbnailStrip::kCells; ++i) {
    QWidget* name = Panel1->Pnom(static_cast<uint8_t>(i));
    name->setGeometry(name->x(), name->y(), name->width(), nameHeight);
    stripHeight = name->y() + nameHeight + 3;
  }
  Panel1->setGeometry(0, topHeight, kClientWidth, stripHeight);

  // Larger text puts the package's name and the hint line on rows of their
  // own, the hint line as wide as the window.
  const bool stacked = scale > 1.0;
  const int bottomTop = topHeight + stripHeight;
  const int leftWidth = stacked ? kClientWidth : 209;
  const int leftHeight = sc(26);
  const int hintLeft = stacked ? 0 : leftWidth + 3;
  const int hintTop = stacked ? bottomTop + leftHeight : bottomTop;
  const int hintWidth = stacked ? kClientWidth : kClientWidth - 2 - hintLeft;
  const int grownPakiet =
      scale > 1.0 ? std::max(0, metrics.horizontalAdvance(StaticText3->text()) - sc(52)) : 0;
  StaticText3->setGeometry(sc(8), sc(4), sc(52) + grownPakiet, sc(20));
  lblPakiet->move(sc(64) + grownPakiet, sc(4));
  lblHint->move(sc(8), sc(4));
  int hintHeight = sc(26);
  if (stacked) {
    // Room for the longest hint of the program, wrapped.
    const int lineWidth = hintWidth - 2 * sc(8);
    lblHint->setWordWrap(true);
    lblHint->setFixedWidth(lineWidth);
    int tallest = 0;
    for (const QString& hint : allHints()) {
      tallest = std::max(
          tallest,
          metrics.boundingRect(QRect(0, 0, lineWidth, 100000), Qt::TextWordWrap, Hint::longHint(hint))
              .height());
    }
    hintHeight = std::max(hintHeight, tallest + 2 * sc(4));
  }
  pnlLewy->setGeometry(0, bottomTop, leftWidth, leftHeight);
  Panel4->setGeometry(hintLeft, hintTop, hintWidth, hintHeight);
  stripTop_ = topHeight;
  bottomHeight_ = hintTop + hintHeight - bottomTop;
  if (gridShown_) return layOutGrid();

  auto* client = window_.centralWidget();
  client->setFixedSize(kClientWidth, hintTop + hintHeight);
  window_.setMinimumSize(0, 0);
  window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_.adjustSize();
  window_.setFixedSize(window_.sizeHint());
}

void MainWindowLayout::showGrid(QSize size) {
  gridShown_ = true;
  Panel1->hide();
  Siatka->show();
  // Resizable, from the strip's width and the panels' height up.
  auto* client = window_.centralWidget();
  client->setMinimumSize(kClientWidth, stripTop_ + bottomHeight_ + 2 * CellHeight);
  client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_.setMinimumSize(0, 0);
  window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Within the screen, the frame included, and above the smallest size.
  const QRect frame = window_.frameGeometry();
  const QSize edges = frame.size() - window_.geometry().size();
  if (const QScreen* screen = window_.screen()) {
    const QRect room = screen->availableGeometry();
    size = size.boundedTo(room.size() - edges);
    size = size.expandedTo(window_.minimumSizeHint());
    QRect placed(frame.topLeft(), size + edges);
    if (placed.right() > room.right()) placed.moveRight(room.right());
    if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
    if (placed.left() < room.left()) placed.moveLeft(room.left());
    if (placed.top() < room.top()) placed.moveTop(room.top());
    window_.move(placed.topLeft());
  }
  window_.resize(size);
  layOutGrid();
}

void MainWindowLayout::showStrip() {
  gridShown_ = false;
  Siatka->hide();
  Panel1->show();
  layOutForText();
  placeNearBottomRight();
}

void MainWindowLayout::layOutGrid() {
  auto* client = window_.centralWidget();
  const int width = client->width();
  const int height = client->height();
  Panel2->setGeometry(0, 0, width, Panel2->height());
  const int bottomTop = height - bottomHeight_;
  Siatka->setGeometry(0, stripTop_, width, bottomTop - stripTop_);
  const bool stacked = look::textScale() > 1.0;
  if (stacked) {
    pnlLewy->setGeometry(0, bottomTop, width, pnlLewy->height());
    Panel4->setGeometry(0, bottomTop + pnlLewy->height(), width, Panel4->height());
  } else {
    pnlLewy->setGeometry(0, bottomTop, pnlLewy->width(), pnlLewy->height());
    const int hintLeft = pnlLewy->width() + 3;
    Panel4->setGeometry(hintLeft, bottomTop, width - 2 - hintLeft, Panel4->height());
  }
}

void MainWindowLayout::windowResized() {
  if (gridShown_) layOutGrid();
}

QStringList MainWindowLayout::allHints() const {
  QStringList hints;
  QList<const QObject*> owners;
  QList<const QWidget*> windows{&window_};
  for (const QPointer<QWidget>& w : hintWindows_) windows << w.data();
  for (const QWidget* window : windows) {
    if (window == nullptr) continue;
    owners << window;
    for (const QObject* o : window->findChildren<QObject*>()) owners << o;
  }
  for (const QObject* o : owners) {
    const QString hint = Hint::of(o);
    if (!hint.isEmpty()) hints << hint;
  }
  return hints;
}

void MainWindowLayout::showHint(const QString& hint) {
  lblHint->setText(Hint::longHint(hint));
  if (lblHint->wordWrap()) {
    lblHint->resize(lblHint->width(), lblHint->heightForWidth(lblHint->width()));
  } else {
    lblHint->adjustSize();
  }
}

void MainWindowLayout::showNotice(const QString& text) {
  // One line unless the line wraps (large text): a long package name is
  // shortened in its middle there, the sentence around it stays whole. The
  // leading "|" keeps a "|" in the name from being taken for the hint's.
  const QWidget* panel = lblHint->parentWidget();
  const int room = panel->contentsRect().right() - lblHint->x() - lblHint->fontMetrics().averageCharWidth();
  showHint(QLatin1Char('|') +
           (lblHint->wordWrap() ? text : Hint::fitted(text, lblHint->fontMetrics(), room)));
}

QPoint MainWindowLayout::selectionPoint(int32_t current) const {
  if (gridShown_) {
    const QModelIndex row = model_.rowOf(current);
    const QRect cell = row.isValid() ? Siatka->visualRect(row) : QRect();
    const QPoint middle =
        cell.intersects(Siatka->viewport()->rect()) ? cell.center() : Siatka->viewport()->rect().center();
    return Siatka->viewport()->mapToGlobal(middle);
  }
  // The middle of the selected cell, where the frame stands.
  const auto* frame = Panel1->findChild<QWidget*>(QStringLiteral("VShape"));
  if (frame == nullptr) return Panel1->mapToGlobal(Panel1->rect().center());
  return frame->mapToGlobal(frame->rect().center());
}

QPoint MainWindowLayout::bottomRightPlacement(const QRect& screen, const QSize& frame) {
  return QPoint(screen.x() + screen.width() - (frame.width() + kRightMargin),
                screen.y() + screen.height() - (frame.height() + kBottomMargin));
}

void MainWindowLayout::placeNearBottomRight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  placedFrameSize_ = window_.frameGeometry().size();
  window_.move(bottomRightPlacement(screen->geometry(), placedFrameSize_));
}

void MainWindowLayout::windowExposed() {
  // The grid's window stays where the user puts it.
  if (!gridShown_ && window_.frameGeometry().size() != placedFrameSize_) placeNearBottomRight();
}

void MainWindowLayout::buildTopPanel(QWidget* client) {
  using Bevel = BevelPanel::Bevel;
  Panel2 = new BevelPanel(Bevel::Lowered, Bevel::Lowered, client);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(0, 0, kClientWidth, 32);
  StaticText1 = staticText("StaticText1", "W pakiecie obrazów:", Panel2, 8, 8, 148, 20);
  // Read-only like the others: what was typed into the count was never read.
  edIlosc = labelEdit("edIlosc", "00", 4, true, Panel2, 160, 8, 36, 18);
  StaticText2 = staticText("StaticText2", "Obraz:", Panel2, 240, 8, 49, 20);
  edNazwa = labelEdit("edNazwa", "brak", 12, true, Panel2, 290, 8, 103, 18);
  StaticText4 = staticText("StaticText4", "Typ:", Panel2, 416, 8, 35, 20);
  setTextColor(StaticText4, Qt::black);
  edRoz = labelEdit("edRoz", "brak", 4, true, Panel2, 450, 8, 34, 18);
  StaticText5 = staticText("StaticText5", "Rozmiar:", Panel2, 512, 8, 65, 20);
  setTextColor(StaticText5, Qt::black);
  edRozmiar = labelEdit("edRozmiar", "00", 24, true, Panel2, 584, 8, 185, 18);
  lblHaslo = staticText("lblHaslo", "lblHaslo", Panel2, 776, 8, 59, 16);
  setTextColor(lblHaslo, look::kRed);
  lblHaslo->hide();
}

void MainWindowLayout::buildBottomPanels(QWidget* client) {
  using Bevel = BevelPanel::Bevel;
  pnlLewy = new BevelPanel(Bevel::Lowered, Bevel::Lowered, client);
  pnlLewy->setObjectName(QStringLiteral("pnlLewy"));
  pnlLewy->setGeometry(0, 180, 209, 26);
  StaticText3 = staticText("StaticText3", "Pakiet:", pnlLewy, 8, 4, 52, 20);
  lblPakiet = new QLabel(QStringLiteral("brak"), pnlLewy);
  lblPakiet->setObjectName(QStringLiteral("lblPakiet"));
  lblPakiet->move(64, 4);
  setTextColor(lblPakiet, look::kBlue);
  lblPakiet->adjustSize();

  Panel4 = new BevelPanel(Bevel::Lowered, Bevel::Lowered, client);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setGeometry(212, 180, 676, 26);
  lblHint = new QLabel(Panel4);
  lblHint->setObjectName(QStringLiteral("lblHint"));
  lblHint->move(8, 4);
  lblHint->adjustSize();
}

void MainWindowLayout::usePopup(QWidget* widget) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  QMenu* popup = menus_.PopupMenu1;
  QObject::connect(widget, &QWidget::customContextMenuRequested, &window_,
                   [popup, widget](const QPoint& pos) { popup->popup(widget->mapToGlobal(pos)); });
}

}  // namespace kadrix
