// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ControlDescriptions.h"

// Qt
#include <QLabel>
#include <QString>
#include <QWidget>

// Local
#include <algorithm>

#include "app/Hint.h"
#include "app/PackageView.h"
#include "display/Thumbnails.h"
#include "display/widgets/AccessibleWidgets.h"
#include "store/PackageStore.h"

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
    // A label: its text, the file's name, is what it says.
    {"lblPakiet", nullptr, "Nazwa pliku otwartego pakietu", nullptr},
};

constexpr int kCells = 5;  // cells of the strip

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

AccessibleCells* describeStripCells(QWidget& strip, PackageView& view) {
  const auto shown = [&view] {
    const int32_t first = view.FirstShown();
    const int32_t count = view.store().count();
    if (first < 1 || first > count) return 0;
    return static_cast<int>(std::min(kCells, count - first + 1));
  };
  AccessibleCells::Source source;
  source.count = shown;
  source.cell = [&view](int cell) {
    AccessibleCells::Cell c;
    PackageStore& store = view.store();
    c.number = view.FirstShown() + cell;
    if (const TImageRecord* record = store.picture(c.number)) {
      c.name = record->nameText();
      c.type = QString::fromLatin1(KindExtension(record->Kind));
      c.size = uprightPictureSize(store, *record);
      c.damaged = view.pictureDamaged(c.number);
    }
    return c;
  };
  source.selected = [&view, shown] {
    const int32_t cell = view.CurrentIndex() - view.FirstShown();
    return cell >= 0 && cell < shown() ? static_cast<int>(cell) : -1;
  };
  // A cell is its thumbnail with its name panel below.
  const QWidget* thumbnails = strip.findChild<QWidget*>(QStringLiteral("PBxIma"));
  const QWidget* names = strip.findChild<QWidget*>(QStringLiteral("Pnom0"));
  source.rect = [thumbnails, names](int cell) {
    if (thumbnails == nullptr) return QRect();
    const int bottom = names != nullptr ? names->geometry().bottom() : thumbnails->geometry().bottom();
    const int width = thumbnails->width() / kCells;
    return QRect(thumbnails->x() + cell * width, thumbnails->y(), width, bottom - thumbnails->y() + 1);
  };
  return new AccessibleCells(&strip, std::move(source));
}

}  // namespace kadrix
