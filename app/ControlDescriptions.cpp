// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ControlDescriptions.h"

// Qt
#include <QLabel>
#include <QString>
#include <QWidget>

// Local
#include "app/Hint.h"

namespace kadrix {

namespace {

struct Description {
  const char* control;
  const char* name;   // the accessible name
  const char* hint;   // the long hint
  const char* label;  // the label that names the control, or nullptr
};

// The buttons move the strip as their glyphs show, from top to bottom: one
// picture, one page of five, to the end.
constexpr Description kDescriptions[] = {
    {"SBGauche", "Poprzedni obraz", "Przesuwa pasek o jeden obraz w lewo", nullptr},
    {"SBGpage", "Poprzednia strona", "Pokazuje poprzednie pięć obrazów pakietu", nullptr},
    {"SBGdeb", "Pierwszy obraz", "Pokazuje początek pakietu, od pierwszego obrazu", nullptr},
    {"SBdroite", "Następny obraz", "Przesuwa pasek o jeden obraz w prawo", nullptr},
    {"SBDpage", "Następna strona", "Pokazuje następne pięć obrazów pakietu", nullptr},
    {"SBDdeb", "Ostatni obraz", "Pokazuje koniec pakietu, z ostatnim obrazem", nullptr},
    {"edIlosc", "W pakiecie obrazów", "Liczba obrazów w pakiecie", "StaticText1"},
    {"edNazwa", "Obraz", "Nazwa zaznaczonego obrazu", "StaticText2"},
    {"edRoz", "Typ", "Typ pliku zaznaczonego obrazu", "StaticText4"},
    {"edRozmiar", "Rozmiar", "Szerokość i wysokość zaznaczonego obrazu w pikselach", "StaticText5"},
    {"Siatka", "Siatka obrazów pakietu",
     "Miniatury wszystkich obrazów pakietu. Kliknięcie lub strzałki zaznaczają obraz, Enter pokazuje "
     "podgląd, Ctrl+kółko myszy zmienia wielkość miniatur",
     nullptr},
    // A label: its text, the file's name, is what it says.
    {"lblPakiet", nullptr, "Nazwa pliku otwartego pakietu", nullptr},
};

constexpr const char* kStripName = "Obrazy pakietu";
constexpr const char* kStripHint =
    "Miniatury obrazów pakietu. Kliknięcie lub strzałki zaznaczają obraz, Enter pokazuje podgląd, "
    "klawisz Menu lub prawy przycisk myszy otwiera menu";

}  // namespace

void describeMainWindow(QWidget& window, QWidget& strip) {
  strip.setAccessibleName(QString::fromUtf8(kStripName));
  Hint::set(&strip, QLatin1Char('|') + QString::fromUtf8(kStripHint));
  for (const Description& d : kDescriptions) {
    auto* control = window.findChild<QWidget*>(QString::fromLatin1(d.control));
    if (control == nullptr) continue;
    if (d.name != nullptr) control->setAccessibleName(QString::fromUtf8(d.name));
    Hint::set(control, QLatin1Char('|') + QString::fromUtf8(d.hint));
    if (d.label == nullptr) continue;
    if (auto* label = window.findChild<QLabel*>(QString::fromLatin1(d.label))) label->setBuddy(control);
  }
}

}  // namespace kadrix
