// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpText.h"

namespace kadrix {

// The paragraphs start with five spaces and are divided by an empty line. Menu commands, the
// Shift+F5 shortcut and the ".PAK" extension are named here as plain words, so a change of a
// caption, a shortcut or the package filter elsewhere does not show in this text by itself.
QString helpText() {
  // One line per paragraph: the help window wraps them at its own width.
  return QString::fromUtf8(
      "     Kadrix jest programem bezpłatnym. Służy do gromadzenia wielu obrazów JPG w pojedynczych plikach "
      "- pakietach. Z pakietu każdy obraz może w dowolnej chwili znów stać się zwykłym plikiem na dysku.\n"
      "\n"
      "     Pakiety można zapisywać w postaci utajnionej (zaszyfrowanej). Taki pakiet otworzy tylko ten, kto "
      "zna właściwe hasło.\n"
      "\n"
      "     Po otwarciu pakietu jego obrazy pojawiają się na głównym panelu jako miniatury. Polecenie "
      "\"Podgląd wybranego pliku\" pokazuje zaznaczony obraz w osobnym oknie, w jego rzeczywistych "
      "rozmiarach.\n"
      "\n"
      "     Menu \"Pakiet\" służy do tworzenia nowych pakietów i otwierania istniejących. Zapis jawny "
      "zachowuje pakiet jako uporządkowany zbiór plików JPG. Pakiet ponownie otwarty poleceniem \"Otwórz "
      "pakiet\" można dalej zmieniać poleceniami menu \"Obraz\".\n"
      "\n"
      "     \"Zapis utajniony pakietu\" najpierw prosi o hasło, a potem pokazuje zwykłe okno zapisu.\n"
      "     UWAGA! Bez właściwego hasła pakiet jest bezużyteczny, także dla jego autora. Radzimy nadawać "
      "pakietom utajnionym nazwy z literą lub cyfrą - indeksem, który przypomni autorowi hasło. Pakiet "
      "utajniony zachowuje znamię utajnienia: jego hasło można zmienić, ale nie można go już zapisać "
      "jawnie.\n"
      "\n"
      "     \"Zapis silnie utajniony pakietu\" (Shift+F5) prosi o hasło dwa razy. Hasło może być "
      "dowolnie długie i mieć dowolne znaki, a pakiet jest chroniony także przed każdą zmianą pliku. "
      "Takiego pakietu nie otworzą starsze wersje programu.\n"
      "\n"
      "     Proponowana nazwa pliku to nazwa robocza nadana przy tworzeniu pakietu, z rozszerzeniem "
      "\".PAK\". Warto je zachować, bo okno otwierania pakietów filtruje pliki właśnie według tego "
      "rozszerzenia.\n"
      "\n"
      "     Gdy obrazów jest wiele, na panelu widać pierwszych pięć. Niebieskie trójkątne przyciski po obu "
      "stronach panelu przesuwają, licząc od góry, do następnego (poprzedniego) obrazu, do następnej "
      "(poprzedniej) strony oraz do pierwszego (ostatniego) obrazu.\n"
      "\n"
      "     Wszystkie polecenia są także w menu podręcznym pod prawym przyciskiem myszy - przydaje się to "
      "podczas podglądu dużych obrazów. Każde polecenie ma też swój klawisz skrótu.\n"
      "\n"
      "     Pasek podpowiedzi na dole głównego okna mówi, niezależnie od tego, które okno jest otwarte, co "
      "zrobi polecenie lub przycisk wskazany myszą.\n"
      "\n"
      "     Program ma wyjątki jawne, które pokazują ostrzeżenie, oraz ciche, po których polecenie po prostu "
      "nie zostaje wykonane.\n"
      "\n"
      "     Edycja obrazów w pakiecie działa tak jak w typowych aplikacjach: dodawanie, wstawianie, "
      "kopiowanie, wklejanie, zapis i usuwanie obrazu. Poza podpowiedziami nie wymaga ona dodatkowego "
      "opisu.\n"
      "\n"
      "     Program to jeden plik wykonywalny, który działa z dowolnego folderu, do którego zostanie "
      "rozpakowany. Obok niego znajdują się przykładowe pakiety.\n");
}

}  // namespace kadrix
