// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFmain.h"

// Qt
#include <QAction>
#include <QApplication>
#include <QByteArrayView>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QWindow>

// System
#include <sys/stat.h>

// Local
#include "app/ControlDescriptions.h"
#include "app/ErrorReport.h"
#include "app/Hint.h"
#include "app/HintTracker.h"
#include "app/MenuKeys.h"
#include "app/NameEditor.h"
#include "app/PackageCommands.h"
#include "app/SessionLock.h"
#include "app/ShortcutRouter.h"
#include "app/TFHaslo.h"
#include "app/TFPomoc.h"
#include "app/TForm2.h"
#include "display/widgets/AccessibleWidgets.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"
#include "display/widgets/SelectionFrame.h"
#include "display/widgets/StripView.h"
#include "display/widgets/ThumbnailGrid.h"
#include "display/widgets/ThumbnailStrip.h"
#include "display/widgets/ViewHooks.h"
#include "platform/Exceptions.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

QSettings userSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                   QStringLiteral("Kadrix"));
}

// The regular local files among the dropped URLs, in the order dropped.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    // The URL's path carries the file name's bytes, percent-encoded: taken
    // as bytes, a name that is not valid UTF-8 still names its file.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    struct stat st {};
    if (::stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode)) files << qpath(bytes.toStdString());
  }
  return files;
}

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

TFmain::TFmain()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Fmain"));
  installAccessibleWidgets();
  setWindowTitle(QString::fromLatin1(kCaption));
  setFont(look::windowFont(look::scaled(look::kLayoutTextPixels), true));

  menus = std::make_unique<CommandMenus>(this);
  MainMenu1 = menus->MainMenu1;
  PopupMenu1 = menus->PopupMenu1;
  setMenuBar(MainMenu1);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(kClientWidth, kClientHeight);
  client->setAutoFillBackground(true);
  // The client area keeps its grey face in every colour scheme, and so the
  // text on it its dark colours; the menu bar follows the desktop.
  QPalette pal = look::fixedSurface(client->palette(), look::kButtonFace);
  pal.setColor(QPalette::Button, look::kButtonFace);
  pal.setColor(QPalette::ButtonText, look::textColorOn(look::kButtonFace));
  client->setPalette(pal);
  setCentralWidget(client);

  buildTopPanel(client);
  Panel1 = new ThumbnailStrip(model_, selection_, client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 32, kClientWidth, 148);
  Panel1->setFocus();

  Siatka = new ThumbnailGrid(model_, selection_, client);
  Siatka->setObjectName(QStringLiteral("Siatka"));
  Siatka->hide();
  for (ViewHooks* view : {static_cast<ViewHooks*>(Panel1), static_cast<ViewHooks*>(Siatka)}) {
    view->setGuard([this](const std::function<void()>& action) { runCommand(action); });
    view->setOnSelectionChanged([this] { AktualizujAll(); });
    view->setOnPopup([this](QPoint global) { PopupMenu1->popup(global); });
    // Enter and Delete on either view run the menu items, as their shortcuts do.
    view->setOnPreview([this] { menus->action(QStringLiteral("mnuPokaz"))->trigger(); });
    view->setOnDelete([this] { menus->action(QStringLiteral("mnuUsun"))->trigger(); });
    view->setOnDamaged([this](int32_t n, const std::exception_ptr& error) { noteDamaged(n, error); });
  }
  // Pictures dragged within the grid move where they are dropped.
  Siatka->setOnMove([this](const std::vector<int32_t>& pictures, int32_t before) {
    runCommand([&] { packageCommands->movePictures(pictures, before); });
  });
  Siatka->setThumbnailSize(userSettings().value(QString::fromLatin1(kGridThumbnailKey), CellWidth).toInt());
  Siatka->setOnSizeChanged(
      [](int size) { userSettings().setValue(QString::fromLatin1(kGridThumbnailKey), size); });
  buildBottomPanels(client);

  usePopup(this);
  usePopup(edNazwa);
  setAcceptDrops(true);

  menus->connect(CommandMenus::Command::Pokaz, [this] { runCommand([this] { mnuPokazClick(); }); });
  menus->connect(CommandMenus::Command::Siatka, [this] {
    runCommand([this] { setGridView(menus->action(QStringLiteral("mnuSiatka"))->isChecked()); });
  });
  menus->connect(CommandMenus::Command::Nazwa, [this] { runCommand([this] { mnuNazwaClick(); }); });
  menus->connect(CommandMenus::Command::Pomoc, [this] { runCommand([this] { mnuPomocClick(); }); });
  menus->connect(CommandMenus::Command::Koniec, [this] { runCommand([this] { mnuKoniecClick(); }); });
  packageCommands = std::make_unique<PackageCommands>(*this);
  // A protected package is closed when the session locks.
  new SessionLock([this] { runCommand([this] { packageCommands->sessionLocked(); }); }, this);
  using Command = CommandMenus::Command;
  const std::pair<Command, void (PackageCommands::*)()> packageHandlers[] = {
      {Command::Nowy, &PackageCommands::mnuNowyClick},
      {Command::Open, &PackageCommands::mnuOpenClick},
      {Command::ZapisJawny, &PackageCommands::mnuZapisJawnyClick},
      {Command::ZapisTajny, &PackageCommands::mnuZapisTajnyClick},
      {Command::ZapisSilny, &PackageCommands::mnuZapisSilnyClick},
      {Command::Dodaj, &PackageCommands::mnuDodajClick},
      {Command::Wstaw, &PackageCommands::mnuWstawClick},
      {Command::Usun, &PackageCommands::mnuUsunClick},
      {Command::Zapisz, &PackageCommands::mnuZapiszClick},
      {Command::EksportZaznaczone, &PackageCommands::mnuEksportZaznaczoneClick},
      {Command::EksportWszystkie, &PackageCommands::mnuEksportWszystkieClick},
      {Command::WLewo, &PackageCommands::mnuWLewoClick},
      {Command::WPrawo, &PackageCommands::mnuWPrawoClick},
      {Command::Sortuj, &PackageCommands::mnuSortujClick},
      {Command::ObrocPrawo, &PackageCommands::mnuObrocPrawoClick},
      {Command::ObrocLewo, &PackageCommands::mnuObrocLewoClick},
      {Command::Cofnij, &PackageCommands::mnuCofnijClick},
      {Command::Ponow, &PackageCommands::mnuPonowClick},
      {Command::Kopiuj, &PackageCommands::mnuKopiujClick},
      {Command::Wklej, &PackageCommands::mnuWklejClick},
  };
  for (const auto& [command, handler] : packageHandlers) {
    menus->connect(command,
                   [this, handler] { runCommand([this, handler] { (packageCommands.get()->*handler)(); }); });
  }
  // "Cofnij" and "Ponów" only while there is something to take back or do
  // again, and they name it: "Cofnij: usunięcie obrazu".
  QUndoStack& undo = document_.undoStack();
  struct UndoItem {
    const char* name;
    void (QUndoStack::*can)(bool);
    void (QUndoStack::*text)(const QString&);
  };
  for (const UndoItem& u :
       {UndoItem{"mnuCofnij", &QUndoStack::canUndoChanged, &QUndoStack::undoTextChanged},
        UndoItem{"mnuPonow", &QUndoStack::canRedoChanged, &QUndoStack::redoTextChanged}}) {
    QAction* item = menus->action(QString::fromLatin1(u.name));
    item->setEnabled(false);
    connect(&undo, u.can, item, &QAction::setEnabled);
    connect(&undo, u.text, item, [item, plain = item->text()](const QString& step) {
      item->setText(step.isEmpty() ? plain : plain + QStringLiteral(": ") + step);
    });
  }
  // "Ostatnio otwierane" lists the packages as it opens.
  if (auto* recent = MainMenu1->findChild<QMenu*>(QStringLiteral("mnuOstatnieMenu"))) {
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
  }
  connect(MainMenu1, &QMenuBar::hovered, this, [this](QAction* a) { hintTracker->menuItemHovered(a); });
  for (QMenu* menu : MainMenu1->findChildren<QMenu*>()) {
    connect(menu, &QMenu::hovered, this, [this](QAction* a) { hintTracker->menuItemHovered(a); });
  }
  connect(PopupMenu1, &QMenu::hovered, this, [this](QAction* a) { hintTracker->menuItemHovered(a); });
  // A closed menu leaves no hint behind, and the keys go to the strip again.
  QList<QMenu*> menuList = MainMenu1->findChildren<QMenu*>();
  menuList << PopupMenu1;
  for (QMenu* menu : menuList) {
    connect(menu, &QMenu::aboutToHide, this, [this] {
      hintTracker->menuClosed();
      QTimer::singleShot(0, this, [this] { focusStripAfterMenus(); });
    });
  }
  describeMainWindow(*this, *Panel1);
  setTabOrder(Panel1, edIlosc);
  setTabOrder(edIlosc, edNazwa);
  setTabOrder(edNazwa, edRoz);
  setTabOrder(edRoz, edRozmiar);

  layOutForText();
  FormCreate();
}

TFmain::~TFmain() {
  // The strip and the grid are views of the model and the selection: they
  // go before them.
  delete Panel1;
  delete Siatka;
}

void TFmain::layOutForText() {
  // At the layout's text size every control keeps the place it was built
  // at. Larger text grows the heights and the texts' widths; the strip's
  // cells and buttons keep their pixels, so the top panel's four pairs of
  // label and field wrap onto more rows rather than widen the window, and
  // the hint line wraps its longer hints.
  const double scale = look::textScale();
  const auto sc = [](int v) { return look::scaled(v); };
  const QFontMetrics metrics(font());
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
  const QFontMetrics cellMetrics(Pnom(0)->font());
  const int oneLine = 5 + cellMetrics.horizontalAdvance(QStringLiteral("000")) + BevelPanel::kCaptionGap +
                      11 * cellMetrics.averageCharWidth() + Pnom(0)->borderWidth();
  const int nameHeight = oneLine <= Pnom(0)->width() ? sc(21) : 3 + 2 * cellMetrics.height() + 3;
  int stripHeight = 148;
  for (int i = 0; i < ThumbnailStrip::kCells; ++i) {
    QWidget* name = Pnom(static_cast<uint8_t>(i));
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
  if (gridView_) return layOutGrid();

  auto* client = centralWidget();
  client->setFixedSize(kClientWidth, hintTop + hintHeight);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  adjustSize();
  setFixedSize(sizeHint());
}

void TFmain::setGridView(bool on) {
  if (on == gridView_) return;
  if (QAction* item = menus->action(QStringLiteral("mnuSiatka"))) item->setChecked(on);
  auto* client = centralWidget();
  if (on) {
    gridView_ = true;
    Panel1->hide();
    Siatka->show();
    // Resizable, from the strip's width and the panels' height up.
    client->setMinimumSize(kClientWidth, stripTop_ + bottomHeight_ + 2 * CellHeight);
    client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize size = userSettings()
                     .value(QString::fromLatin1(kGridSizeKey), QSize(kGridDefaultWidth, kGridDefaultHeight))
                     .toSize();
    // Within the screen, the frame included, and above the smallest size.
    const QRect frame = frameGeometry();
    const QSize edges = frame.size() - geometry().size();
    if (const QScreen* screen = this->screen()) {
      const QRect room = screen->availableGeometry();
      size = size.boundedTo(room.size() - edges);
      size = size.expandedTo(minimumSizeHint());
      QRect placed(frame.topLeft(), size + edges);
      if (placed.right() > room.right()) placed.moveRight(room.right());
      if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
      if (placed.left() < room.left()) placed.moveLeft(room.left());
      if (placed.top() < room.top()) placed.moveTop(room.top());
      move(placed.topLeft());
    }
    resize(size);
    layOutGrid();
    Siatka->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = model_.rowOf(selection_.current());
    if (current.isValid()) Siatka->scrollTo(current, QAbstractItemView::PositionAtCenter);
    return;
  }
  saveGridSize();
  gridView_ = false;
  Siatka->hide();
  Panel1->show();
  layOutForText();
  placeNearBottomRight();
  // The strip shows the page of the picture the grid had selected.
  const int32_t current = selection_.current();
  if (current >= 1 && current <= store_.count()) Panel1->selectPicture(current);
  Panel1->setFocus(Qt::OtherFocusReason);
}

void TFmain::layOutGrid() {
  auto* client = centralWidget();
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

void TFmain::saveGridSize() {
  if (gridView_) userSettings().setValue(QString::fromLatin1(kGridSizeKey), size());
}

void TFmain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (gridView_) layOutGrid();
}

QStringList TFmain::allHints() const {
  QStringList hints;
  QList<const QObject*> owners;
  for (const QWidget* window : {static_cast<const QWidget*>(this), static_cast<const QWidget*>(FHaslo),
                                static_cast<const QWidget*>(FPomoc)}) {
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

void TFmain::buildTopPanel(QWidget* client) {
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

void TFmain::buildBottomPanels(QWidget* client) {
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

void TFmain::usePopup(QWidget* widget) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(widget, &QWidget::customContextMenuRequested, this,
          [this, widget](const QPoint& pos) { PopupMenu1->popup(widget->mapToGlobal(pos)); });
}

void TFmain::attachWindows(TFHaslo* haslo, TForm2* form2, TFPomoc* pomoc) {
  FHaslo = haslo;
  Form2 = form2;
  FPomoc = pomoc;
  // Their hints show on this window's hint line too.
  if (look::textScale() > 1.0) {
    layOutForText();
    placeNearBottomRight();
  }
  for (QWidget* w :
       {static_cast<QWidget*>(haslo), static_cast<QWidget*>(form2), static_cast<QWidget*>(pomoc)}) {
    if (w) shortcutRouter->addWindow(w);
  }
  if (form2) form2->setBrowse([this](int step, bool wrap) { return previewNeighbour(step, wrap); });
}

int32_t TFmain::FirstShown() const { return Panel1->firstShown(); }

void TFmain::setFirstShown(int32_t first) { Panel1->setFirstShown(first); }

int32_t TFmain::CurrentIndex() const { return selection_.current(); }

void TFmain::setCurrentIndex(int32_t index) { selection_.setCurrent(index); }

void TFmain::setPackagePath(const QString& path) {
  PackagePath = path;
  PackageFileName = fileNamePart(path);
}

QString TFmain::typedPassword() const { return FHaslo != nullptr ? FHaslo->password() : QString(); }

void TFmain::forgetTypedPassword() {
  if (FHaslo != nullptr) FHaslo->forget();
}

void TFmain::showNoPackage() {
  showEmptyPackage();
  setWindowTitle(QString::fromLatin1(kCaption));
  lblPakiet->setText(QStringLiteral("brak"));
  lblPakiet->adjustSize();
}

void TFmain::showNotice(const QString& text) {
  // One line unless the line wraps (large text): a long package name is
  // shortened in its middle there, the sentence around it stays whole. The
  // leading "|" keeps a "|" in the name from being taken for the hint's.
  const QWidget* panel = lblHint->parentWidget();
  const int room = panel->contentsRect().right() - lblHint->x() - lblHint->fontMetrics().averageCharWidth();
  ShowLongHint(QLatin1Char('|') +
               (lblHint->wordWrap() ? text : Hint::fitted(text, lblHint->fontMetrics(), room)));
}

void TFmain::setProtectionShown(const QString& words) {
  protectionShown_ = words;
  AktualizujAll();
}

void TFmain::closePreview() {
  if (Form2 != nullptr) Form2->close();
}

void TFmain::wipePictures() {
  // The views first, so that the cache's bitmaps are then held by the cache
  // alone and are overwritten there.
  if (Form2 != nullptr) Form2->wipePicture();
  Panel1->wipePictures();
  model_.thumbnails().cache().wipe();
}

void TFmain::FormCreate() {
  AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  Panel1->CreateSharedObjects();
  selection_.setCurrent(0);

  hintTracker = new HintTracker(this);
  hintTracker->setHandler([this](const QString& hint) { ShowLongHint(hint); });
  qApp->installEventFilter(hintTracker);
  shortcutRouter = new ShortcutRouter(this, MainMenu1, PopupMenu1, this);
  qApp->installEventFilter(shortcutRouter);
  menuKeys = new MenuKeys(
      this, MainMenu1, PopupMenu1, [this] { return selectionPoint(); }, this);
  qApp->installEventFilter(menuKeys);

  placeNearBottomRight();
}

void TFmain::FormClose() {
  if (sharedObjectsFreed_) return;
  sharedObjectsFreed_ = true;
  Panel1->FreeSharedObjects();
}

QPoint TFmain::bottomRightPlacement(const QRect& screen, const QSize& frame) {
  return QPoint(screen.x() + screen.width() - (frame.width() + kRightMargin),
                screen.y() + screen.height() - (frame.height() + kBottomMargin));
}

void TFmain::placeNearBottomRight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  placedFrameSize_ = frameGeometry().size();
  move(bottomRightPlacement(screen->geometry(), placedFrameSize_));
}

void TFmain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The frame's size is known only once the window system has framed and
  // exposed the window; then the window is placed again if it differs.
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
}

bool TFmain::eventFilter(QObject* watched, QEvent* event) {
  // The grid's window stays where the user puts it.
  if (watched == windowHandle() && event->type() == QEvent::Expose && !gridView_ &&
      frameGeometry().size() != placedFrameSize_) {
    placeNearBottomRight();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFmain::ShowLongHint(const QString& hint) {
  lblHint->setText(Hint::longHint(hint));
  if (lblHint->wordWrap()) {
    lblHint->resize(lblHint->width(), lblHint->heightForWidth(lblHint->width()));
  } else {
    lblHint->adjustSize();
  }
}

void TFmain::focusStrip() {
  // Not while a modal window is open: it keeps the keys until it closes.
  if (endRequested_ || modalWindowOpen()) return;
  if (gridView_) {
    Siatka->setFocus(Qt::OtherFocusReason);
  } else {
    Panel1->setFocus(Qt::OtherFocusReason);
  }
  // A closed dialog does not always hand the activation back (it depends on
  // the window manager): with no visible window active, the keys would go
  // nowhere until a click.
  const QWidget* active = QApplication::activeWindow();
  if (isVisible() && (active == nullptr || !active->isVisible())) activateWindow();
}

void TFmain::focusStripAfterMenus() {
  // Not while a menu is still open (one menu of the bar closes as the next
  // opens). The menu bar itself gives the keys back: Escape closes a menu
  // opened from the keyboard altogether, as on the common desktops.
  if (QApplication::activePopupWidget() != nullptr) return;
  focusStrip();
}

QPoint TFmain::selectionPoint() const {
  if (gridView_) {
    const QModelIndex current = model_.rowOf(selection_.current());
    const QRect cell = current.isValid() ? Siatka->visualRect(current) : QRect();
    const QPoint middle =
        cell.intersects(Siatka->viewport()->rect()) ? cell.center() : Siatka->viewport()->rect().center();
    return Siatka->viewport()->mapToGlobal(middle);
  }
  // The middle of the selected cell, where the frame stands.
  const auto* frame = Panel1->findChild<QWidget*>(QStringLiteral("VShape"));
  if (frame == nullptr) return Panel1->mapToGlobal(Panel1->rect().center());
  return frame->mapToGlobal(frame->rect().center());
}

void TFmain::runCommand(const std::function<void()>& command) {
  ++commandDepth_;
  // Once the outermost command is done, whatever windows it opened and
  // closed, the keys go to the strip again.
  struct Leave {
    TFmain& window;
    ~Leave() {
      if (--window.commandDepth_ > 0) return;
      // A change no undo command recorded leaves nothing to undo.
      window.document_.forgetUnrecordedChanges();
      window.focusStrip();
    }
  } leave{*this};
  if (dialogs_ != nullptr) {
    ErrorReport::run(*dialogs_, command);
    // The damaged pictures it met, once the outermost command is done.
    if (commandDepth_ == 1) ErrorReport::run(*dialogs_, [this] { tellDamaged(); });
    return;
  }
  try {
    command();
  } catch (const std::exception& e) {
    ErrorReport::show(this, QString::fromStdString(Messages::describe(e)));
  }
}

void TFmain::noteDamaged(int32_t n, const std::exception_ptr& error) {
  const TImageRecord* record = store_.picture(n);
  if (record == nullptr) return;
  // Told once per picture: known by its bytes, or by where they should be
  // when they lie outside the data block.
  std::pair<int64_t, size_t> identity{-1 - int64_t{record->Offset}, size_t(record->Size)};
  try {
    const std::span<const uint8_t> bytes = store_.storedBytes(*record);
    identity = {static_cast<int64_t>(bytes.size()),
                qHash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size())))};
  } catch (const EReadError&) {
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

void TFmain::tellDamaged() {
  if (damageToTell_.isEmpty()) return;
  const QString text = damageToTell_.join(QLatin1Char('\n'));
  damageToTell_.clear();
  AktualizujAll();
  dialogs_->message(text);
}

void TFmain::AfficherLesImages(int32_t First) { Panel1->AfficherLesImages(First); }

BevelPanel* TFmain::Pnom(uint8_t i) const { return Panel1->Pnom(i); }

QLabel* TFmain::Lbnum(uint8_t i) const { return Panel1->Lbnum(i); }

void TFmain::AktualizujAll() {
  model_.sync();
  // Qt's placeholder marks unsaved changes in the caption.
  if (!store_.hasPackage()) {
    setWindowTitle(QString::fromLatin1(kCaption));
  } else {
    setWindowTitle(
        (protectionShown_.isEmpty() ? PackagePath : PackagePath + QStringLiteral(" — ") + protectionShown_) +
        QStringLiteral("[*]"));
  }
  setWindowModified(document_.isModified());
  lblPakiet->setText(PackageFileName);
  lblPakiet->adjustSize();
  edIlosc->setText(QString::number(store_.count()));
  const int32_t index = selection_.current();
  // Before a picture is selected the details are the template's, once a
  // package exists.
  const TImageRecord* selected =
      index == 0 && store_.hasPackage() ? &store_.templateRecord() : store_.picture(index);
  bool damaged = false;
  if (selected != nullptr) {
    const TImageRecord& record = *selected;
    edNazwa->setText(record.nameText());
    edRoz->setText(QString::fromLatin1(KindExtension(record.Kind)));
    // The size the picture is seen at: a photo's EXIF orientation may turn
    // it a quarter; the record keeps the stored size.
    const QSize seen = uprightPictureSize(store_, record);
    PreviewWidth = seen.width();
    PreviewHeight = seen.height();
    damaged = index > 0 && model_.damaged(index);
  } else {
    edNazwa->setText(QStringLiteral("brak"));
    edRoz->setText(QStringLiteral("brak"));
    PreviewWidth = 0;
    PreviewHeight = 0;
  }
  edRozmiar->setText(damaged ? QString::fromUtf8(Messages::kDamagedDetails)
                             : QStringLiteral("Szer/Wys: %1/%2").arg(PreviewWidth).arg(PreviewHeight));
}

void TFmain::showEmptyPackage() {
  damageTold_.clear();
  Panel1->showBlankCell();
  Panel1->clearCaptions();
  Panel1->moveFrameToCell(0);
  AktualizujAll();
  edNazwa->setText(QStringLiteral("brak"));
  edRoz->setText(QStringLiteral("brak"));
  edRozmiar->setText(QStringLiteral("Szer/Wys: 0/0"));
}

void TFmain::refreshStrip(int32_t first) {
  drawStrip(first);
  if (store_.count() == 0) Panel1->showBlankCell();
  Panel1->moveFrameToCell(0);
  AktualizujAll();
}

void TFmain::showPicture(int32_t index) {
  const int32_t count = store_.count();
  if (count == 0) {
    refreshStrip(1);
    return;
  }
  index = std::clamp(index, 1, count);
  // The page on screen stays when it shows the picture (and is whole);
  // otherwise the picture becomes the last cell of a page going forward, the
  // first of one going back.
  const int32_t shown = FirstShown();
  const int32_t cells = ThumbnailStrip::kCells;
  int32_t first = shown;
  if (shown < 1 || index < shown || index >= shown + cells || shown > count) {
    first = index >= shown ? index - cells + 1 : index;
    first = std::max(1, std::min(first, count - cells + 1));
  }
  drawStrip(first);
  selection_.setCurrent(index);
  Panel1->moveFrameToCell(index - first);
  AktualizujAll();
}

void TFmain::selectPictures(const std::vector<int32_t>& numbers, int32_t current) {
  showPicture(current);
  selection_.select(numbers, selection_.current());
  AktualizujAll();
}

void TFmain::fillRecentMenu(QMenu* menu) {
  menu->clear();
  const QStringList recent = PackageCommands::recentPackages();
  if (recent.isEmpty()) {
    menu->addAction(QString::fromUtf8(Messages::kNoRecentPackages))->setEnabled(false);
    return;
  }
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    QString shown = QDir::toNativeSeparators(path);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no accelerator from the name
    QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    item->setObjectName(QStringLiteral("mnuOstatni%1").arg(i + 1));
    Hint::set(item, QLatin1Char('|') + QString::fromUtf8(Messages::kRecentPackageHint).arg(shown));
    connect(item, &QAction::triggered, this,
            [this, path] { runCommand([this, path] { packageCommands->openRecent(path); }); });
  }
}

void TFmain::drawStrip(int32_t first) {
  try {
    AfficherLesImages(first);
  } catch (...) {
    // Memory ran short on the way: the caption, count and details still
    // show the package the strip began to show.
    AktualizujAll();
    throw;
  }
}

void TFmain::showOpenedPackage() {
  // Another package: its damaged pictures are told afresh.
  damageTold_.clear();
  Panel1->showBlankCell();
  drawStrip(1);
  Panel1->moveFrameToCell(0);
  AktualizujAll();
}

void TFmain::mnuPokazClick() {
  const int32_t index = selection_.current();
  if (store_.picture(index) == nullptr || Form2 == nullptr) return;
  const TImageRecord record = *store_.picture(index);
  const auto refuse = [&] {
    dialogs().message(
        QString::fromUtf8(Messages::kDamagedNoPreview).arg(QString::number(index), record.nameText()));
  };
  if (model_.damaged(index)) return refuse();
  // Not yet tried on the strip (a page a held key passed): damaged from now.
  const auto found = [&] {
    model_.markDamaged(index);
    AktualizujAll();
    refuse();
  };
  LoadedPicture picture;
  try {
    picture = store_.loadUprightPicture(record);
  } catch (const EJpegError&) {
    return found();
  } catch (const EReadError&) {
    return found();
  }
  Form2->setPicture(picture.JpegImage, picture.SourceBitmap);
  Form2->setWindowTitle(record.nameText());
  if (auto* image = Form2->findChild<QWidget*>(QStringLiteral("Image21"))) {
    image->setAccessibleName(QStringLiteral("Obraz %1").arg(record.nameText()));
  }
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}

void TFmain::mnuNazwaClick() {
  const int32_t index = selection_.current();
  const TImageRecord* record = store_.picture(index);
  if (record == nullptr) return;
  if (index < FirstShown() || index >= FirstShown() + ThumbnailStrip::kCells) showPicture(index);
  const QWidget* cell = Pnom(static_cast<uint8_t>(index - FirstShown()));
  auto* editor = new NameEditor(
      record->nameText(),
      [this, index](bool accepted, const QString& text) {
        if (!accepted) return focusStrip();
        runCommand([this, index, text] { packageCommands->renamePicture(index, text); });
      },
      Panel1);
  editor->setGeometry(cell->geometry());
  editor->show();
  // After the command ends (it gives the strip the focus).
  QTimer::singleShot(0, editor, [editor] { editor->setFocus(Qt::OtherFocusReason); });
}

bool TFmain::previewNeighbour(int step, bool wrap) {
  const int32_t count = store_.count();
  const int32_t current = Panel1->currentIndex();
  int32_t next = current + step;
  if (count == 0) return false;
  if (next < 1 || next > count) {
    if (!wrap) return false;
    next = ((next - 1) % count + count) % count + 1;
  }
  if (next == current) return false;
  bool shown = false;
  runCommand([&] {
    Panel1->selectPicture(next);
    mnuPokazClick();
    shown = true;
  });
  return shown;
}

void TFmain::mnuPomocClick() {
  // F1 inside the help window itself finds it already open.
  if (FPomoc != nullptr && !FPomoc->isVisible()) FPomoc->exec();
}

void TFmain::closeModalWindows() {
  // Each modal window is closed once; what waited in it sees endRequested().
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) break;
  }
}

void TFmain::mnuKoniecClick() {
  if (mayEndNow()) endNow();
}

bool TFmain::mayEndNow() {
  if (endConfirmed_ || !document_.isModified()) return true;
  if (modalWindowOpen()) {
    // The modal windows close first and the command waiting in one stops;
    // the question comes once it has.
    endRequested_ = true;
    closeModalWindows();
    askBeforeEndingLater();
    return false;
  }
  bool goOn = false;
  runCommand([&] { goOn = packageCommands->maySetPackageAside(); });
  return goOn;
}

bool TFmain::modalWindowOpen() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != this;
}

void TFmain::endNow() {
  endRequested_ = true;
  endConfirmed_ = true;
  closeModalWindows();
  close();
}

void TFmain::askBeforeEndingLater() {
  QTimer::singleShot(10, this, [this] {
    // Wait until the command that waited has unwound.
    if (commandDepth_ > 0 || modalWindowOpen()) return askBeforeEndingLater();
    endRequested_ = false;
    runCommand([this] {
      if (mayEndNow()) endNow();
    });
  });
}

void TFmain::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFmain::dropEvent(QDropEvent* event) {
  const QStringList files = droppedFiles(event->mimeData());
  if (files.isEmpty() || QApplication::activeModalWidget() != nullptr) return;
  event->acceptProposedAction();
  // The command may ask questions; the program that dragged the files is
  // not kept waiting for the answers.
  QMetaObject::invokeMethod(
      this, [this, files] { runCommand([this, files] { packageCommands->dropFiles(files); }); },
      Qt::QueuedConnection);
}

void TFmain::closeEvent(QCloseEvent* event) {
  // Closed by its button or the window manager: the same question as
  // "Koniec pracy".
  if (!mayEndNow()) {
    event->ignore();
    return;
  }
  endConfirmed_ = true;
  endRequested_ = true;
  closeModalWindows();
  saveGridSize();
  FormClose();
  if (Form2) Form2->hide();
  event->accept();
  if (onClosed_) onClosed_();
}

}  // namespace kadrix
