// SPDX-License-Identifier: GPL-3.0-or-later
// Everyone can use the program: the keyboard reaches everything (the focus
// comes back to the strip after every command, dialog and menu; the keys
// that open the menus), every control with a hint shows it on the hint line
// and as its tooltip, the controls carry Polish names for screen readers,
// and every text reads against its background in a light and a dark scheme.
// The strip's pictures are a list whose selected item takes the accessible
// focus: the events a screen reader hears are watched through a recording
// bridge of the test's own, which Qt loads as it loads the desktop's
// accessibility bridge (and hands every event to, offscreen too).

// Qt
#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QtPlugin>

// Local
#include <algorithm>
#include <cmath>

#include "GuiFixture.h"
#include "app/Hint.h"
#include "app/TFHaslo.h"
#include "app/TFPomoc.h"
#include "app/TFmain.h"
#include "app/TForm2.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/PictureView.h"

using namespace kadrix;

// What the recording bridge saw: the events of the object-less interfaces
// (the strip's items are the program's only ones), with what the item said
// at that moment.
struct SeenEvent {
  QAccessible::Event type;
  QAccessible::Id item;
  QString name;
  bool selectedChanged;  // a StateChanged of the selected state
};

QList<SeenEvent>& seenEvents() {
  static QList<SeenEvent> seen;
  return seen;
}

class RecordingBridge : public QAccessibleBridge {
 public:
  void setRootObject(QAccessibleInterface*) override {}
  void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
    if (event->object() != nullptr) return;
    QAccessibleInterface* item = event->accessibleInterface();
    if (item == nullptr) return;
    const bool selectedChanged = event->type() == QAccessible::StateChanged &&
                                 static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().selected;
    seenEvents() << SeenEvent{event->type(), QAccessible::uniqueId(item), item->text(QAccessible::Name),
                              selectedChanged};
  }
};

class RecordingBridgePlugin : public QAccessibleBridgePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QAccessibleBridgeFactoryInterface" FILE
                        "accessibility_recorder.json")

 public:
  QAccessibleBridge* create(const QString&) override {
    // Qt owns its bridges, but offscreen it never deletes them: the pointer
    // kept here keeps this one reachable to the end, as Qt's own list would.
    static QAccessibleBridge* made = nullptr;
    made = new RecordingBridge;
    return made;
  }
};

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

namespace {

// The contrast ratio of the web's accessibility guidelines, worked out here
// on its own.
double relativeLuminance(const QColor& c) {
  const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a.toRgb());
  const double lb = relativeLuminance(b.toRgb());
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a widget is painted on: its own or its nearest parent's that
// fills its background (a window always does).
QColor backgroundOf(const QWidget* w) {
  for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
    if (p->autoFillBackground() || p->isWindow()) return p->palette().color(p->backgroundRole());
  }
  return QColor();
}

// A dark scheme as a desktop's dark theme gives it.
QPalette darkPalette() {
  QPalette p;
  const QColor window(0x35, 0x35, 0x35);
  const QColor base(0x2a, 0x2a, 0x2a);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
  p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
  p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Shadow, Qt::black);
  return p;
}

QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// A key as the user types it: to whatever has the focus (or the open menu).
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(key), mods);
}

void activate(QWidget* window) {
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void focusComesBackToTheStrip_data();
  void focusComesBackToTheStrip();
  void tabRunsThroughTheReadOnlyFields();
  void keysOpenTheMenus();
  void hintsOnTheLineAndAsTooltips_data();
  void hintsOnTheLineAndAsTooltips();
  void closedMenuLeavesNoHint();
  void controlsHavePolishNames();
  void stripIsAListOfPictures();
  void stripAnnouncesTheSelection_data();
  void stripAnnouncesTheSelection();
  void everyTextReads_data();
  void everyTextReads();
  void defaultTextKeepsThePixels_data();
  void defaultTextKeepsThePixels();
  void largeTextFits();
};

void AccessibilityTest::focusComesBackToTheStrip_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("open") << "open";
  QTest::newRow("new package") << "new";
  QTest::newRow("password dialog") << "dialog";
  QTest::newRow("error report") << "error";
  QTest::newRow("popup menu closed") << "popup";
  QTest::newRow("menu bar closed") << "menubar";
  QTest::newRow("help by F1") << "help";
}

void AccessibilityTest::focusComesBackToTheStrip() {
  QFETCH(QString, how);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  auto* strip = child<QWidget>(fmain, "Panel1");
  auto* name = child<QLineEdit>(fmain, "edNazwa");
  f.openPackage(6);
  const QString path = f.dir.filePath(QStringLiteral("six.pak"));
  if (how == QLatin1String("open")) saveAs(f, "mnuZapisJawny", path);
  activate(&fmain);
  // The focus starts elsewhere, in a detail field.
  name->setFocus();
  QCOMPARE(QApplication::focusWidget(), name);

  if (how == QLatin1String("open")) {
    f.dialogs->openAnswers.enqueue({path});
    trigger(f, "mnuOpen");
  } else if (how == QLatin1String("new")) {
    f.dialogs->inputAnswers.enqueue(QStringLiteral("nowy"));
    trigger(f, "mnuNowy");
  } else if (how == QLatin1String("dialog")) {
    TFHaslo* haslo = f.windows().FHaslo;
    QTimer::singleShot(0, haslo, [haslo] { haslo->btnAnuluj->click(); });
    fmain.runCommand([haslo] { haslo->showModal(); });
  } else if (how == QLatin1String("error")) {
    fmain.runCommand([] { throw std::runtime_error("zły plik"); });
    QCOMPARE(f.dialogs->errors.size(), 1);
  } else if (how == QLatin1String("popup")) {
    auto* popup = child<QMenu>(fmain, "PopupMenu1");
    popup->popup(name->mapToGlobal(QPoint(2, 2)));
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    press(Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
  } else if (how == QLatin1String("menubar")) {
    press(Qt::Key_F10);
    auto* menu = child<QMenu>(fmain, "mnuPakietMenu");
    QVERIFY(menu->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
  } else if (how == QLatin1String("help")) {
    TFPomoc* pomoc = f.windows().FPomoc;
    QTimer::singleShot(0, pomoc, [pomoc] { pomoc->bitZamknij->click(); });
    press(Qt::Key_F1);
    QVERIFY(!pomoc->isVisible());
  }

  // The main window is active again and the strip has the keys.
  QTRY_COMPARE(QApplication::focusWidget(), strip);
  if (how == QLatin1String("new")) f.openPackage(6);
  // A key acts at once.
  QCOMPARE(fmain.CurrentIndex(), 1);
  press(Qt::Key_Right);
  QCOMPARE(fmain.CurrentIndex(), 2);
}

void AccessibilityTest::tabRunsThroughTheReadOnlyFields() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  f.openPackage(3);
  activate(&fmain);
  auto* strip = child<QWidget>(fmain, "Panel1");
  strip->setFocus();
  QStringList visited;
  for (int i = 0; i < 5; ++i) {
    press(Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, (QStringList{"edIlosc", "edNazwa", "edRoz", "edRozmiar", "Panel1"}));
  press(Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edRozmiar"));

  // No field takes typing, and no key typed there reaches the package.
  for (const char* field : {"edIlosc", "edNazwa", "edRoz", "edRozmiar"}) {
    auto* edit = child<QLineEdit>(fmain, field);
    QVERIFY2(edit->isReadOnly(), field);
    const QString before = edit->text();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("7x"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Delete);
    QCOMPARE(edit->text(), before);
  }
  QCOMPARE(fmain.store().count(), 3);
}

void AccessibilityTest::keysOpenTheMenus() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  f.openPackage(6);
  activate(&fmain);
  auto* strip = child<QWidget>(fmain, "Panel1");
  auto* frame = child<QWidget>(fmain, "VShape");
  auto* popup = child<QMenu>(fmain, "PopupMenu1");
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  QCOMPARE(fmain.CurrentIndex(), 3);
  // The popup opens at the selected picture, wherever the mouse is.
  QCOMPARE(fmain.selectionPoint(), frame->mapToGlobal(frame->rect().center()));
  QCOMPARE(frame->x() - child<QWidget>(fmain, "PBxIma")->x(), 2 * 160);

  struct Key {
    int key;
    Qt::KeyboardModifiers mods;
    const char* from;
  };
  for (const Key& k :
       {Key{Qt::Key_Menu, Qt::NoModifier, "Panel1"}, Key{Qt::Key_F10, Qt::ShiftModifier, "Panel1"},
        Key{Qt::Key_Menu, Qt::NoModifier, "edRoz"}}) {
    child<QWidget>(fmain, k.from)->setFocus();
    press(k.key, k.mods);
    QVERIFY2(popup->isVisible(), k.from);
    // Its first item is highlighted, for the arrows and a screen reader.
    QCOMPARE(popup->activeAction(), fmain.menus->action(QStringLiteral("pupNowy")));
    press(Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), strip);
  }
  // A request the window system makes from the Menu key lands there too.
  QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
  QApplication::sendEvent(strip, &request);
  QVERIFY(popup->isVisible());
  popup->close();

  // F10 opens the menu bar's first menu; the arrows go on to the next, and
  // nothing takes the focus while the menus are walked.
  auto* field = child<QWidget>(fmain, "edRoz");
  field->setFocus();
  press(Qt::Key_F10);
  auto* pakiet = child<QMenu>(fmain, "mnuPakietMenu");
  QVERIFY(pakiet->isVisible());
  press(Qt::Key_Right);
  QTRY_VERIFY(child<QMenu>(fmain, "mnuObrazMenu")->isVisible());
  QVERIFY(!pakiet->isVisible());
  QTest::qWait(20);
  QCOMPARE(fmain.focusWidget(), field);
  press(Qt::Key_Escape);
  QTRY_COMPARE(QApplication::focusWidget(), strip);
}

void AccessibilityTest::hintsOnTheLineAndAsTooltips_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("hint");
  const QString strip = QString::fromUtf8(
      "Miniatury obrazów pakietu. Kliknięcie lub strzałki zaznaczają obraz, Enter pokazuje podgląd, "
      "klawisz Menu lub prawy przycisk myszy otwiera menu");
  QTest::newRow("SBGauche") << "SBGauche" << QString::fromUtf8("Przesuwa pasek o jeden obraz w lewo");
  QTest::newRow("SBGpage") << "SBGpage" << QString::fromUtf8("Pokazuje poprzednie pięć obrazów pakietu");
  QTest::newRow("SBGdeb") << "SBGdeb" << QString::fromUtf8("Pokazuje początek pakietu, od pierwszego obrazu");
  QTest::newRow("SBdroite") << "SBdroite" << QString::fromUtf8("Przesuwa pasek o jeden obraz w prawo");
  QTest::newRow("SBDpage") << "SBDpage" << QString::fromUtf8("Pokazuje następne pięć obrazów pakietu");
  QTest::newRow("SBDdeb") << "SBDdeb" << QString::fromUtf8("Pokazuje koniec pakietu, z ostatnim obrazem");
  QTest::newRow("strip") << "Panel1" << strip;
  QTest::newRow("thumbnails") << "PBxIma" << strip;
  QTest::newRow("name cell") << "Pnom3" << strip;
  QTest::newRow("edIlosc") << "edIlosc" << QString::fromUtf8("Liczba obrazów w pakiecie");
  QTest::newRow("edNazwa") << "edNazwa" << QString::fromUtf8("Nazwa zaznaczonego obrazu");
  QTest::newRow("edRoz") << "edRoz" << QString::fromUtf8("Typ pliku zaznaczonego obrazu");
  QTest::newRow("edRozmiar") << "edRozmiar"
                             << QString::fromUtf8("Szerokość i wysokość zaznaczonego obrazu w pikselach");
  QTest::newRow("lblPakiet") << "lblPakiet" << QString::fromUtf8("Nazwa pliku otwartego pakietu");
  QTest::newRow("btnOK")
      << "btnOK"
      << QString::fromUtf8("Zamyka to okno a znaki wprowadzone do pola powyżej będą obowiązującym hasłem");
  QTest::newRow("btnAnuluj") << "btnAnuluj"
                             << QString::fromUtf8("Anuluje wprowadzone wyżej znaki i zamyka to okno");
  QTest::newRow("Edit1") << "Edit1"
                         << QString::fromUtf8(
                                "Wprowadzane znaki hasła - dowolne. Ich długość również dowolna");
  QTest::newRow("btnUkryj")
      << "btnUkryj"
      << QString::fromUtf8(
             "Jeżeli znaki hasła są ukryte pod znakami X to tpo kliku będą widoczne i odwrotnie");
  QTest::newRow("bitZamknij") << "bitZamknij" << QString::fromUtf8("Zamyka okno pomocy");
  // No hint: the line empties.
  QTest::newRow("count label") << "StaticText1" << QString();
  QTest::newRow("hint line") << "lblHint" << QString();
}

void AccessibilityTest::hintsOnTheLineAndAsTooltips() {
  QFETCH(QString, control);
  QFETCH(QString, hint);
  GuiFixture f;
  TFmain& fmain = f.fmain();
  QWidget* widget = nullptr;
  for (QWidget* window : std::initializer_list<QWidget*>{&fmain, f.windows().FHaslo, f.windows().FPomoc}) {
    if (widget == nullptr) widget = window->findChild<QWidget*>(control);
  }
  QVERIFY(widget != nullptr);
  widget->window()->show();
  auto* line = child<QLabel>(fmain, "lblHint");
  line->setText(QStringLiteral("x"));
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(widget, &enter);
  QCOMPARE(line->text(), hint);
  // The tooltip: the control's own, or the one of the parent that shows
  // for it (a tooltip nobody takes goes up to the parent).
  QString tip;
  for (const QWidget* w = widget; w != nullptr && tip.isEmpty();
       w = w->isWindow() ? nullptr : w->parentWidget()) {
    tip = w->toolTip();
  }
  QCOMPARE(tip, hint);
  // A screen reader gets it as the control's description.
  if (!widget->toolTip().isEmpty()) QCOMPARE(accessible(widget)->text(QAccessible::Description), hint);
}

void AccessibilityTest::closedMenuLeavesNoHint() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  auto* line = child<QLabel>(fmain, "lblHint");
  auto* popup = child<QMenu>(fmain, "PopupMenu1");
  auto* obraz = child<QMenu>(fmain, "mnuObrazMenu");
  for (QMenu* menu : {popup, obraz}) {
    // The mouse away from every window of the program.
    QCursor::setPos(QPoint(0, 0));
    menu->popup(fmain.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(menu->actions().constLast());
    QVERIFY(!line->text().isEmpty());
    menu->close();
    QCOMPARE(line->text(), QString());
  }
}

void AccessibilityTest::controlsHavePolishNames() {
  GuiFixture f;
  TFmain& fmain = f.fmain();
  f.openPackage(2);
  struct Named {
    const char* control;
    const char* name;
    QAccessible::Role role;
  };
  const Named named[] = {
      {"SBGauche", "Poprzedni obraz", QAccessible::Button},
      {"SBGpage", "Poprzednia strona", QAccessible::Button},
      {"SBGdeb", "Pierwszy obraz", QAccessible::Button},
      {"SBdroite", "Następny obraz", QAccessible::Button},
      {"SBDpage", "Następna strona", QAccessible::Button},
      {"SBDdeb", "Ostatni obraz", QAccessible::Button},
      {"edIlosc", "W pakiecie obrazów", QAccessible::EditableText},
      {"edNazwa", "Obraz", QAccessible::EditableText},
      {"edRoz", "Typ", QAccessible::EditableText},
      {"edRozmiar", "Rozmiar", QAccessible::EditableText},
  };
  for (const Named& n : named) {
    QAccessibleInterface* iface = accessible(child<QWidget>(fmain, n.control));
    QVERIFY2(iface != nullptr, n.control);
    QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(n.name));
    QCOMPARE(iface->role(), n.role);
    QVERIFY2(!iface->text(QAccessible::Description).isEmpty(), n.control);
    if (n.role == QAccessible::EditableText) {
      QVERIFY(iface->state().readOnly);
      // The label before the field names it too.
      const auto labels = iface->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
    }
  }
  // The detail field speaks the selected picture.
  QCOMPARE(accessible(child<QWidget>(fmain, "edNazwa"))->text(QAccessible::Value), QStringLiteral("p01"));

  TFHaslo* haslo = f.windows().FHaslo;
  QCOMPARE(accessible(haslo->Edit1)->text(QAccessible::Name), QString::fromUtf8("Hasło"));
  haslo->FormShow();
  QCOMPARE(accessible(haslo->btnUkryj)->text(QAccessible::Name), QString::fromUtf8("Pokaż hasło"));
  haslo->btnUkryjClick();
  QCOMPARE(accessible(haslo->btnUkryj)->text(QAccessible::Name), QString::fromUtf8("Ukryj hasło"));
  // The masked password is never what a screen reader reads out.
  haslo->FormShow();
  haslo->Edit1->setText(QStringLiteral("tajne"));
  QVERIFY(!accessible(haslo->Edit1)->text(QAccessible::Value).contains(QStringLiteral("tajne")));

  // The preview is a picture named after the picture it shows.
  trigger(f, "mnuPokaz");
  QAccessibleInterface* picture = accessible(f.windows().Form2->Image21);
  QCOMPARE(picture->role(), QAccessible::Graphic);
  QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Obraz p01"));
  f.windows().Form2->close();
}

void AccessibilityTest::stripIsAListOfPictures() {
  {
    GuiFixture f;
    TFmain& fmain = f.fmain();
    f.openPackage(7, true);
    activate(&fmain);
    auto* strip = child<QWidget>(fmain, "Panel1");
    strip->setFocus();
    QAccessibleInterface* list = accessible(strip);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Obrazy pakietu"));
    // The five pictures shown, then the six buttons.
    QCOMPARE(list->childCount(), 5 + 6);
    const QSize second = GuiFixture::pictureSize(2);
    QAccessibleInterface* item = list->child(1);
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Obraz 2: p02"));
    QCOMPARE(item->text(QAccessible::Description),
             QStringLiteral("typ .bmp, %1 na %2 pikseli").arg(second.width()).arg(second.height()));
    QCOMPARE(list->indexOfChild(item), 1);
    QCOMPARE(item->parent(), list);
    QVERIFY(list->child(0)->state().selected && list->child(0)->state().focused);
    QVERIFY(item->state().selectable && !item->state().selected);
    QCOMPARE(list->focusChild(), list->child(0));
    QCOMPARE(list->child(5)->text(QAccessible::Name), QStringLiteral("Poprzedni obraz"));
    // The cell lies over its thumbnail, with its name below.
    const QWidget* thumbnails = child<QWidget>(fmain, "PBxIma");
    QCOMPARE(item->rect(), QRect(thumbnails->mapToGlobal(QPoint(160, 0)), QSize(160, 145 - 2)));
    QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);

    // An empty package is an empty list.
    f.dialogs->inputAnswers.enqueue(QStringLiteral("nowy"));
    trigger(f, "mnuNowy");
    QCOMPARE(list->childCount(), 6);
  }
}

void AccessibilityTest::stripAnnouncesTheSelection_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("cell");      // the item selected after it, -1: nothing happens
  QTest::addColumn<QString>("name");  // what it says
  QTest::addColumn<int>("left");      // the item the selection left, when still shown, or -1
  QTest::addColumn<int>("came");      // items that came onto the page (and as many left it)
  QTest::addColumn<int>("made");      // items made anew (and as many deleted)

  // Twelve pictures, the first page shown and picture 1 selected.
  QTest::newRow("Right") << "Right" << 1 << "Obraz 2: p02" << 0 << 0 << 0;
  QTest::newRow("click") << "click" << 2 << "Obraz 3: p03" << 0 << 0 << 0;
  // End shows the last page: the selection passes through its first picture
  // on the way, and only the picture it stops on is announced.
  QTest::newRow("End") << "End" << 4 << "Obraz 12: p12" << -1 << 5 << 0;
  // The focus stays on the first cell, but on another picture's item.
  QTest::newRow("PgDn") << "PgDn" << 0 << "Obraz 6: p06" << -1 << 5 << 0;
  QTest::newRow("Ctrl+Right") << "Ctrl+Right" << 0 << "Obraz 2: p02" << -1 << 1 << 0;
  // A changed package makes every item anew; the picture added is shown.
  QTest::newRow("a picture added") << "add" << 4 << "Obraz 13: p13" << -1 << 0 << 5;
  QTest::newRow("Left at the start") << "Left" << -1 << "" << -1 << 0 << 0;
}

void AccessibilityTest::stripAnnouncesTheSelection() {
  QFETCH(QString, action);
  QFETCH(int, cell);
  QFETCH(QString, name);
  QFETCH(int, left);
  QFETCH(int, came);
  QFETCH(int, made);

  GuiFixture f;
  TFmain& fmain = f.fmain();
  f.openPackage(12);
  activate(&fmain);
  auto* strip = child<QWidget>(fmain, "Panel1");
  strip->setFocus();
  QAccessibleInterface* list = accessible(strip);
  const auto idOf = [list](int i) { return QAccessible::uniqueId(list->child(i)); };
  // Taking the focus hands it on to the selected picture.
  QTRY_VERIFY(std::any_of(seenEvents().cbegin(), seenEvents().cend(), [&](const SeenEvent& e) {
    return e.type == QAccessible::Focus && e.item == idOf(0);
  }));
  QCoreApplication::processEvents();
  seenEvents().clear();
  QList<QAccessible::Id> page;
  for (int i = 0; i < 5; ++i) page << idOf(i);

  if (action == QLatin1String("click")) {
    QTest::mouseClick(child<QWidget>(fmain, "PBxIma"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(2 * 160 + 80, 60));
  } else if (action == QLatin1String("add")) {
    f.dialogs->openAnswers.enqueue(QStringList{f.writePicture(13)});
    trigger(f, "mnuDodaj");
  } else {
    const QHash<QString, QKeyCombination> keys = {{QStringLiteral("Right"), Qt::Key_Right},
                                                  {QStringLiteral("Left"), Qt::Key_Left},
                                                  {QStringLiteral("End"), Qt::Key_End},
                                                  {QStringLiteral("PgDn"), Qt::Key_PageDown},
                                                  {QStringLiteral("Ctrl+Right"), Qt::CTRL | Qt::Key_Right}};
    press(keys.value(action).key(), keys.value(action).keyboardModifiers());
  }
  const auto count = [](QAccessible::Event type) {
    return std::count_if(seenEvents().cbegin(), seenEvents().cend(),
                         [type](const SeenEvent& e) { return e.type == type; });
  };
  if (cell < 0) {
    QTest::qWait(50);
    QVERIFY2(seenEvents().isEmpty(), "a move that moved nothing was announced");
    QCOMPARE(QAccessible::uniqueId(list->focusChild()), page[0]);
    return;
  }
  QTRY_COMPARE(count(QAccessible::Focus), 1);
  QCoreApplication::processEvents();
  QCOMPARE(count(QAccessible::Focus), 1);

  // The interfaces: the list, its picture and the state of each.
  QAccessibleInterface* item = list->child(cell);
  const QAccessible::Id id = QAccessible::uniqueId(item);
  QCOMPARE(list->childCount(), 5 + 6);
  QCOMPARE(item->text(QAccessible::Name), name);
  QCOMPARE(list->indexOfChild(item), cell);
  QVERIFY(item->state().selected && item->state().focused);
  QCOMPARE(list->focusChild(), item);
  QVERIFY2(id != page[0], "the focus stayed on the item it was on");
  for (int i = 0; i < 5; ++i) {
    if (i != cell)
      QVERIFY2(!list->child(i)->state().selected && !list->child(i)->state().focused,
               qPrintable(QString::number(i)));
  }
  // The items that stayed on the page are the ones they were.
  int stayed = 0;
  for (int i = 0; i < 5; ++i) stayed += page.contains(idOf(i)) ? 1 : 0;
  QCOMPARE(stayed, 5 - came - made);

  // The events: the picture is selected, then it has the focus, the last
  // word; the picture left says it is no longer selected.
  const SeenEvent& last = seenEvents().last();
  QCOMPARE(last.type, QAccessible::Focus);
  QCOMPARE(last.item, id);
  QCOMPARE(last.name, name);
  const auto seen = [](QAccessible::Event type, QAccessible::Id on) {
    return std::any_of(seenEvents().cbegin(), seenEvents().cend(), [&](const SeenEvent& e) {
      return e.type == type && e.item == on && (type != QAccessible::StateChanged || e.selectedChanged);
    });
  };
  QVERIFY(seen(QAccessible::Selection, id));
  QVERIFY(seen(QAccessible::StateChanged, id));
  if (left >= 0) {
    QVERIFY(seen(QAccessible::StateChanged, idOf(left)));
    QVERIFY(seen(QAccessible::SelectionRemove, idOf(left)));
  }
  // The items that came and went say so; none was renamed.
  QCOMPARE(count(QAccessible::ObjectShow), came);
  QCOMPARE(count(QAccessible::ObjectHide), came);
  QCOMPARE(count(QAccessible::ObjectCreated), made);
  QCOMPARE(count(QAccessible::ObjectDestroyed), made);
  QCOMPARE(count(QAccessible::NameChanged), 0);
}

void AccessibilityTest::everyTextReads_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light scheme") << false;
  QTest::newRow("dark scheme") << true;
}

void AccessibilityTest::everyTextReads() {
  QFETCH(bool, dark);
  const QPalette original = QApplication::palette();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (dark) QApplication::setPalette(darkPalette());
  {
    GuiFixture f;
    TFmain& fmain = f.fmain();
    f.openPackage(3);
    TFHaslo* haslo = f.windows().FHaslo;
    haslo->StaticText2->setText(QStringLiteral("tekst"));
    haslo->show();
    f.windows().FPomoc->show();
    int checked = 0;
    const auto check = [&](const QWidget* w, QPalette::ColorRole fg, const QColor& bg, const QString& text) {
      if (text.trimmed().isEmpty()) return;
      ++checked;
      const double ratio = contrast(w->palette().color(fg), bg);
      QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 \"%2\" in %3: %4")
                                            .arg(w->objectName(), text, w->window()->objectName())
                                            .arg(ratio)));
    };
    for (QWidget* window : std::initializer_list<QWidget*>{&fmain, haslo, f.windows().FPomoc}) {
      for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
          check(w, w->foregroundRole(), backgroundOf(w), label->text());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
          check(w, QPalette::Text, edit->palette().color(QPalette::Base), edit->text());
        } else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w)) {
          check(w, QPalette::Text, memo->palette().color(QPalette::Base), memo->toPlainText().left(20));
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
          check(w, QPalette::ButtonText, button->palette().color(QPalette::Button), button->text());
        } else if (const auto* panel = dynamic_cast<const BevelPanel*>(w)) {
          check(w, QPalette::WindowText, backgroundOf(w), panel->caption());
        } else if (qobject_cast<const QMenuBar*>(w) != nullptr) {
          for (QPalette::ColorRole fg : {QPalette::WindowText, QPalette::ButtonText}) {
            check(w, fg, w->palette().color(QPalette::Window), QStringLiteral("Pakiet"));
          }
        }
      }
    }
    // The popup menu and the tooltips follow the scheme.
    const QWidget* popup = child<QMenu>(fmain, "PopupMenu1");
    for (QPalette::ColorRole bg : {QPalette::Window, QPalette::Base}) {
      check(popup, QPalette::Text, popup->palette().color(bg), QStringLiteral("Nowy pakiet"));
    }
    const QPalette tips = QToolTip::palette();
    QVERIFY(contrast(tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase)) >= 4.5);
    // Every cell's name and number are among the texts checked.
    QVERIFY2(checked >= 20, qPrintable(QString::number(checked)));
    haslo->hide();
    f.windows().FPomoc->hide();
  }
  QApplication::setPalette(original);
}

void AccessibilityTest::defaultTextKeepsThePixels_data() {
  QTest::addColumn<qreal>("points");
  QTest::newRow("9 points") << qreal(9);
  QTest::newRow("10 points") << qreal(10);
}

void AccessibilityTest::defaultTextKeepsThePixels() {
  QFETCH(qreal, points);
  const QFont original = QApplication::font();
  QFont desktop = original;
  desktop.setPointSizeF(points);
  QApplication::setFont(desktop);
  {
    GuiFixture f;
    QCOMPARE(f.fmain().font().pixelSize(), 13);
    QCOMPARE(f.fmain().centralWidget()->size(), QSize(890, 206));
    QCOMPARE(child<QWidget>(f.fmain(), "Panel4")->geometry(), QRect(212, 180, 676, 26));
    QCOMPARE(f.windows().FHaslo->size(), QSize(291, 124));
    QCOMPARE(f.windows().FPomoc->size(), QSize(596, 392));
  }
  QApplication::setFont(original);
}

void AccessibilityTest::largeTextFits() {
  const QFont original = QApplication::font();
  QFont desktop = original;
  desktop.setPointSizeF(20);  // 26.7 pixels at 96 dots per inch
  QApplication::setFont(desktop);
  {
    GuiFixture f;
    TFmain& fmain = f.fmain();
    f.openPackage(3);
    QCOMPARE(fmain.font().pixelSize(), 27);
    QWidget* client = fmain.centralWidget();
    // The strip keeps its pixels: the window grows in height only.
    QCOMPARE(client->width(), 890);
    QVERIFY(client->height() > 206);
    QCOMPARE(child<QWidget>(fmain, "PBxIma")->size(), QSize(800, 120));

    // An eleven-letter name fits its field; no text runs into the next.
    auto* name = child<QLineEdit>(fmain, "edNazwa");
    name->setText(QStringLiteral("zdjecie_011"));
    const QFontMetrics metrics(fmain.font());
    QVERIFY(metrics.horizontalAdvance(name->text()) < name->width());
    QList<QRect> texts;
    for (const char* control : {"StaticText1", "edIlosc", "StaticText2", "edNazwa", "StaticText4", "edRoz",
                                "StaticText5", "edRozmiar"}) {
      auto* w = child<QWidget>(fmain, control);
      const QString text =
          qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text() : static_cast<QLineEdit*>(w)->text();
      QVERIFY2(metrics.horizontalAdvance(text) <= w->width(), control);
      QVERIFY2(metrics.height() <= w->height(), control);
      QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), control);
      const QRect textRect(w->x(), w->y(), metrics.horizontalAdvance(text), metrics.height());
      for (const QRect& other : texts) QVERIFY2(!other.intersects(textRect), control);
      texts << textRect;
    }

    // A three-digit number and a long name share a name cell without
    // overprinting: the name keeps right of the number.
    QLabel* number = fmain.Lbnum(0);
    number->setText(QStringLiteral("123"));
    number->adjustSize();
    BevelPanel* cell = fmain.Pnom(0);
    cell->setCaption(QStringLiteral("zdjecie_0123"));
    QVERIFY(cell->rect().contains(number->geometry()));
    QVERIFY(!cell->captionRect().intersects(number->geometry()));
    QVERIFY(cell->rect().contains(cell->captionRect()));
    // A name too long for the room beside the number takes the line below
    // it, across the cell: eight letters show whole where five did.
    cell->setCaption(QStringLiteral("zdjecie1"));
    QVERIFY(!cell->captionRect().intersects(number->geometry()));
    QVERIFY(cell->rect().contains(cell->captionRect()));
    QVERIFY(QFontMetrics(cell->font()).horizontalAdvance(cell->caption()) <= cell->captionRect().width());

    // The longest hint of the program fits the hint line, wrapped.
    auto* line = child<QLabel>(fmain, "lblHint");
    QString longest;
    for (QAction* a : fmain.findChildren<QAction*>()) {
      if (Hint::longHint(Hint::of(a)).size() > longest.size()) longest = Hint::longHint(Hint::of(a));
    }
    fmain.ShowLongHint(QLatin1Char('|') + longest);
    QVERIFY(line->height() > metrics.height());
    QVERIFY(line->parentWidget()->rect().contains(line->geometry()));
    QVERIFY(client->rect().contains(line->parentWidget()->geometry()));

    // The dialogs grow with their text.
    TFHaslo* haslo = f.windows().FHaslo;
    QVERIFY(haslo->width() > 291 && haslo->height() > 124);
    QVERIFY(QFontMetrics(haslo->StaticText1->font()).horizontalAdvance(haslo->StaticText1->text()) <=
            haslo->StaticText1->width());
    QVERIFY(f.windows().FPomoc->height() > 392);
  }
  QApplication::setFont(original);
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
