// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandMenus.h"

// Qt
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

// Standard
#include <utility>

// Local
#include "app/Hint.h"

namespace kadrix {

namespace {

// Every hint in this file passes through here, so each gets the same leading '|' before the long
// hint that Hint::set receives.
QString hintText(const char* longHint) { return QLatin1Char('|') + QString::fromUtf8(longHint); }

// Shared by mnuZapisSilny and pupZapisSilny, so both items show the same hint.
constexpr const char* kZapisSilnyHint =
    "Zapis pakietu pod hasłem podanym dwa razy, wzmocnionym i z ochroną przed każdą zmianą pliku. "
    "Starsze wersje programu nie otworzą takiego pakietu";

}  // namespace

// The order of steps matters: the commonKeys loop and the pupKoniec lookup read items from
// byName_, so they must come after the items they name have been added.
CommandMenus::CommandMenus(QWidget* owner) {
  using C = Command;
  // An empty key sequence; most popup items take it and show no key.
  const QKeySequence none;
  // Parented to owner, so Qt deletes the bar and everything under it together with owner.
  MainMenu1 = new QMenuBar(owner);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

  auto* mnuPakiet = new QMenu(QString::fromUtf8("&Pakiet"), MainMenu1);
  mnuPakiet->setObjectName(QStringLiteral("mnuPakietMenu"));
  // addMenu returns the action that stands for the submenu in the bar. It is named, hinted and put
  // in byName_, but never in commands_, so commandOf gives None for it.
  QAction* pakiet = MainMenu1->addMenu(mnuPakiet);
  pakiet->setObjectName(QStringLiteral("mnuPakiet"));
  Hint::set(pakiet,
            hintText("Posiada opcje tworzenia pakietów i ich archiwizacji, w tym zapisu z szyfrowaniem"));
  byName_.insert(pakiet->objectName(), pakiet);
  add(mnuPakiet, "mnuNowy", "Nowy pakiet", QKeySequence(Qt::SHIFT | Qt::Key_F1),
      "Tworzy nowy pakiet. Podana w okienku nazwa powinna być bez rozszerzenia", C::Nowy);
  add(mnuPakiet, "mnuOpen", "Otwórz pakiet", QKeySequence(Qt::SHIFT | Qt::Key_F2),
      "Otwiera istniejacy na dysku pakiet. W przypadku pakietu utajnionego otwarcie po podaniu hasła",
      C::Open);
  // The packages opened or saved last; its items are made as it opens.
  auto* mnuOstatnie = new QMenu(QString::fromUtf8("Ostatnio otwierane"), mnuPakiet);
  mnuOstatnie->setObjectName(QStringLiteral("mnuOstatnieMenu"));
  // Recorded by name like the other submenu actions, so the owner can reach it through
  // action("mnuOstatnie").
  QAction* ostatnie = mnuPakiet->addMenu(mnuOstatnie);
  ostatnie->setObjectName(QStringLiteral("mnuOstatnie"));
  Hint::set(ostatnie, hintText("Ostatnio otwierane lub zapisane pakiety, najnowszy na górze"));
  byName_.insert(ostatnie->objectName(), ostatnie);
  // Separators get names too, so action("N1") finds them; they run no command.
  separator(mnuPakiet, "N1");
  add(mnuPakiet, "mnuZapisJawny", "Zapis jawny pakietu", QKeySequence(Qt::SHIFT | Qt::Key_F3),
      "Zapis pakietu pod dowolną nazwą. Domyślnie to nazwa robocza z rozszerzeniem .PAK", C::ZapisJawny);
  add(mnuPakiet, "mnuZapisTajny", "Zapis utajniony pakietu", QKeySequence(Qt::SHIFT | Qt::Key_F4),
      "Zapis utajniony pakietu pod dowolną nazwą. Teraz jego otwarcie za pomocą hasła", C::ZapisTajny);
  add(mnuPakiet, "mnuZapisSilny", "Zapis silnie utajniony pakietu", QKeySequence(Qt::SHIFT | Qt::Key_F5),
      kZapisSilnyHint, C::ZapisSilny);

  auto* mnuObraz = new QMenu(QString::fromUtf8("&Obraz"), MainMenu1);
  mnuObraz->setObjectName(QStringLiteral("mnuObrazMenu"));
  QAction* obraz = MainMenu1->addMenu(mnuObraz);
  obraz->setObjectName(QStringLiteral("mnuObraz"));
  Hint::set(obraz, hintText("Zawiera opcję dla kompleksowej obsługi zgrupowanych w pakiecie obrazów"));
  byName_.insert(obraz->objectName(), obraz);
  add(mnuObraz, "mnuCofnij", "Cofnij", QKeySequence(Qt::ALT | Qt::Key_Backspace),
      "Cofa ostatnią zmianę obrazów pakietu: dodanie, wstawienie, usunięcie, przesunięcie, nazwę, obrót",
      C::Cofnij);
  add(mnuObraz, "mnuPonow", "Ponów", QKeySequence(Qt::CTRL | Qt::Key_Y), "Ponawia ostatnio cofniętą zmianę",
      C::Ponow);
  separator(mnuObraz, "N8");
  add(mnuObraz, "mnuPokaz", "Podgląd wybranego pliku", QKeySequence(Qt::CTRL | Qt::Key_P),
      "Wybrany na panelu obraz pojawia się na ekranie w jego właściwych rozmiarach.", C::Pokaz);
  add(mnuObraz, "mnuSiatka", "Widok siatki", QKeySequence(Qt::CTRL | Qt::Key_G),
      "Przełącza okno między paskiem pięciu miniatur a siatką miniatur wszystkich obrazów pakietu. "
      "Ctrl+kółko myszy, Ctrl++ i Ctrl+- zmieniają wielkość miniatur w siatce",
      C::Siatka)
      ->setCheckable(true);
  separator(mnuObraz, "N4");
  add(mnuObraz, "mnuDodaj", "Dodaj obraz z pliku", QKeySequence(Qt::CTRL | Qt::Key_D),
      "Dodaje jako ostatni obraz z pliku zewnętrznego formatu .JPG", C::Dodaj);
  add(mnuObraz, "mnuWstaw", "Wstaw obraz z pliku", QKeySequence(Qt::CTRL | Qt::Key_A),
      "Wstawia obraz z pliku zewnętrznego JPG z lewej strony obrazu zaznaczonego", C::Wstaw);
  separator(mnuObraz, "N3");
  add(mnuObraz, "mnuZapisz", "Zapisz obraz", QKeySequence(Qt::CTRL | Qt::Key_Z),
      "Obraz wybrany zostanie zapisany jako plik JPG. Nazwa dowolna, rozmiary obrazu - rzeczywiste.",
      C::Zapisz);
  // No key: the export items are reached only through the menus.
  add(mnuObraz, "mnuEksportZaznaczone", "Eksportuj zaznaczone…", none,
      "Zapisuje zaznaczone obrazy do wybranego folderu, każdy pod numerem i nazwą, w jego formacie",
      C::EksportZaznaczone);
  add(mnuObraz, "mnuEksportWszystkie", "Eksportuj wszystkie…", none,
      "Zapisuje wszystkie obrazy pakietu do wybranego folderu, każdy pod numerem i nazwą, w jego formacie",
      C::EksportWszystkie);
  // Ctrl+C and Ctrl+V act beside the program's own keys.
  add(mnuObraz, "mnuKopiuj", "Kopiuj obraz", QKeySequence(Qt::CTRL | Qt::Key_K),
      "Kopiuje wybrany obraz, który może być wstawiony w dowolne miejśce", C::Kopiuj)
      ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::CTRL | Qt::Key_C)});
  add(mnuObraz, "mnuWklej", "Wklej obraz", QKeySequence(Qt::CTRL | Qt::Key_W),
      "Uprzednio skopiowany obraz będzie wstawiony z lewej strony obrazu zaznaczonego", C::Wklej)
      ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_V)});
  // F2 with no modifier.
  add(mnuObraz, "mnuNazwa", "Zmień nazwę", QKeySequence(Qt::Key_F2),
      "Zmienia nazwę zaznaczonego obrazu w miejscu, pod obrazem. Nazwa ma najwyżej 11 znaków", C::Nazwa);
  separator(mnuObraz, "N7");
  add(mnuObraz, "mnuWLewo", "Przesuń w lewo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left),
      "Przesuwa zaznaczone obrazy o jedno miejsce w lewo", C::WLewo);
  add(mnuObraz, "mnuWPrawo", "Przesuń w prawo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right),
      "Przesuwa zaznaczone obrazy o jedno miejsce w prawo", C::WPrawo);
  add(mnuObraz, "mnuObrocPrawo", "Obróć w prawo", QKeySequence(Qt::CTRL | Qt::Key_R),
      "Obraca zaznaczone obrazy o 90° w prawo na stałe, bez ponownej kompresji", C::ObrocPrawo);
  add(mnuObraz, "mnuObrocLewo", "Obróć w lewo", QKeySequence(Qt::CTRL | Qt::Key_L),
      "Obraca zaznaczone obrazy o 90° w lewo na stałe, bez ponownej kompresji", C::ObrocLewo);
  add(mnuObraz, "mnuSortuj", "Sortuj według nazwy", none,
      "Układa obrazy pakietu w kolejności ich nazw, bez względu na wielkość liter", C::Sortuj);
  separator(mnuObraz, "N2");
  add(mnuObraz, "mnuUsun", "Usuń obraz", QKeySequence(Qt::CTRL | Qt::Key_U),
      "Zaznaczony obraz zostaje z pakietu usunięty. Pakiet powinien być zapisany aby ....", C::Usun);

  // Added to the bar itself rather than to a submenu. add() takes a QWidget, so a QMenuBar is
  // accepted just like a QMenu.
  add(MainMenu1, "mnuPomoc", "Po&moc", QKeySequence(Qt::Key_F1),
      "Otwiera okno z opisem (podpowiedziami) dla prawidłowej obsługi programu", C::Pomoc);
  add(MainMenu1, "mnuKoniec", "&Koniec", QKeySequence(Qt::CTRL | Qt::Key_X),
      "Koniec pracy z programem i powrót do systemu operacyjnego komputera.", C::Koniec);

  // The common desktop keys beside the program's own: shown is the first.
  const std::pair<const char*, QKeySequence> commonKeys[] = {
      {"mnuNowy", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"mnuOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"mnuZapisJawny", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"mnuKoniec", QKeySequence(Qt::CTRL | Qt::Key_Q)},
  };
  // The second key is appended after the one add() set, so the menu still shows the program's own
  // key; for example mnuNowy ends up with Shift+F1 shown and Ctrl+N beside it.
  for (const auto& [name, key] : commonKeys) {
    // action() would give nullptr for a missing name; each of the four names in the list is added
    // above.
    QAction* item = byName_.value(QString::fromLatin1(name));
    item->setShortcuts({item->shortcut(), key});
  }

  // Parented to owner, like the bar. It stays hidden until it is popped up.
  PopupMenu1 = new QMenu(owner);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QMenu* pop = PopupMenu1;
  // The popup items run the same commands as their main-menu twins, so a single connect(Command)
  // call hooks up both.
  add(pop, "pupNowy", "Nowy pakiet", none, "Tworzy nowy pakiet. Podana nazwa powinna być bez rozszerzenia",
      C::Nowy);
  add(pop, "pupOpen", "Otwórz pakiet", none,
      "Otwiera istniejący na dysku pakiet. W przypadku pakietu utajnionego otwarcie po podaniu hasła",
      C::Open);
  add(pop, "pupZapisJawny", "Zapis jawny pakietu", none,
      "Zapis pakietu pod dowolną nazwą. Domyślnie to nazwa robocza z rozszerzeniem .PAK", C::ZapisJawny);
  add(pop, "pupZapisTajny", "Zapis utajniony pakietu", none,
      "Zapis utajniony pakietu pod dowolną nazwą. Teraz jego otwarcie za pomocą hasła", C::ZapisTajny);
  add(pop, "pupZapisSilny", "Zapis silnie utajniony pakietu", none, kZapisSilnyHint, C::ZapisSilny);
  separator(pop, "N5");
  // Ctrl+P, F1 and Ctrl+X appear on both an mnu item and a pup item. Since add() makes every key
  // WidgetShortcut, the two actions are active only inside their own menus.
  add(pop, "pupPodglad", "Podgląd wybranego pliku", QKeySequence(Qt::CTRL | Qt::Key_P),
      "Wybrany na panelu obraz pojawia się na ekranie w jego właściwych rozmiarach", C::Pokaz);
  add(pop, "pupDodaj", "Dodaj obraz z pliku", none,
      "Dodaje jako ostatni obraz z pliku zewnętrznego formatu JPG", C::Dodaj);
  add(pop, "pupWstaw", "Wstaw obraz z pliku", none,
      "Wstawia obraz z pliku zewnętrznego JPG z lewej strony obrazu zaznaczonego", C::Wstaw);
  add(pop, "pupZapis", "Zapis obrazu", none,
      "Obraz wybrany zostanie zapisany jako plik JPG Nazwa dowolna, rozmiary obrazu - rzeczywiste",
      C::Zapisz);
  add(pop, "pupEksportZaznaczone", "Eksportuj zaznaczone…", none,
      "Zapisuje zaznaczone obrazy do wybranego folderu, każdy pod numerem i nazwą, w jego formacie",
      C::EksportZaznaczone);
  add(pop, "pupEksportWszystkie", "Eksportuj wszystkie…", none,
      "Zapisuje wszystkie obrazy pakietu do wybranego folderu, każdy pod numerem i nazwą, w jego formacie",
      C::EksportWszystkie);
  add(pop, "pupKopiuj", "Kopiuj obraz", none,
      "Kopiuje wybrany obraz, który może być wstawiony w dowolne miejsce", C::Kopiuj);
  add(pop, "pupWklej", "Wklej obraz", none,
      "Uprzednio skopiowany obraz będzie wstawiony z lewej strony obrazu zaznaczonego", C::Wklej);
  add(pop, "pupNazwa", "Zmień nazwę", none,
      "Zmienia nazwę zaznaczonego obrazu w miejscu, pod obrazem. Nazwa ma najwyżej 11 znaków", C::Nazwa);
  add(pop, "pupObrocPrawo", "Obróć w prawo", none,
      "Obraca zaznaczone obrazy o 90° w prawo na stałe, bez ponownej kompresji", C::ObrocPrawo);
  add(pop, "pupObrocLewo", "Obróć w lewo", none,
      "Obraca zaznaczone obrazy o 90° w lewo na stałe, bez ponownej kompresji", C::ObrocLewo);
  add(pop, "pupUsun", "Usuń Obraz", none,
      "Zaznaczony obraz zostanie z pakietu usunięty. Pakiet powinien byc zapisany aby...", C::Usun);
  separator(pop, "N6");
  add(pop, "pupPomoc", "Pomoc", QKeySequence(Qt::Key_F1),
      "Otwiera okno z opisem (podpowiedziami) dla prawidłowej obsługi programu", C::Pomoc);
  add(pop, "pupKoniec", "Koniec pracy", QKeySequence(Qt::CTRL | Qt::Key_X),
      "Koniec pracy z programem i powrót do systemu operacyjnego komputera", C::Koniec);
  // Gives the popup's Koniec item Ctrl+Q beside Ctrl+X, as the commonKeys loop does for mnuKoniec.
  QAction* pupKoniec = byName_.value(QStringLiteral("pupKoniec"));
  pupKoniec->setShortcuts({pupKoniec->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

// The action is parented to menu and is deleted with it.
QAction* CommandMenus::add(QWidget* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                           const char* hint, Command command) {
  auto* action = new QAction(QString::fromUtf8(caption), menu);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  // Shown in the menu, but only active inside the open menu itself: the
  // router dispatches the keys everywhere else.
  action->setShortcutContext(Qt::WidgetShortcut);
  Hint::set(action, hintText(hint));
  menu->addAction(action);
  // insert replaces an earlier item with the same name. Every name used in the constructor is
  // distinct, so each item stays reachable.
  byName_.insert(action->objectName(), action);
  // Keyed by the action pointer; commandOf and connect read this table.
  commands_.insert(action, command);
  return action;
}

// Not entered in commands_, so commandOf gives None for any separator.
QAction* CommandMenus::separator(QWidget* menu, const char* name) {
  auto* action = new QAction(menu);
  action->setSeparator(true);
  action->setObjectName(QString::fromLatin1(name));
  menu->addAction(action);
  byName_.insert(action->objectName(), action);
  return action;
}

// Scans every item, so a command that has twins gets handler on each of them. Calling this twice
// for one command makes two connections, and the handler then runs twice. Because None is never
// stored in commands_, connect(None) attaches nothing. MainMenu1 is the context object, so the
// connections end when the bar is destroyed.
void CommandMenus::connect(Command command, const std::function<void()>& handler) {
  for (auto it = commands_.cbegin(); it != commands_.cend(); ++it) {
    if (it.value() == command) QObject::connect(it.key(), &QAction::triggered, MainMenu1, handler);
  }
}

// Covers submenu and separator actions as well as command items.
QAction* CommandMenus::action(const QString& name) const { return byName_.value(name, nullptr); }

// None for any action add() did not make: submenus, separators, or actions of other widgets.
CommandMenus::Command CommandMenus::commandOf(const QAction* action) const {
  return commands_.value(action, Command::None);
}

}  // namespace kadrix
