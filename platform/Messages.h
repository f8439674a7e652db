// SPDX-License-Identifier: GPL-3.0-or-later
// Messages: the one table of the words Kadrix says to its user, shared by the
// windows and kadrix-pak.
//
// The core raises kinds of errors (platform/Exceptions.h and the kinds above
// it); the texts for them live here, and so do the messages the commands show
// themselves. Texts are UTF-8. Those marked "fixed" are the program's own
// words that users and stored habits know: they must not change by a byte.
//
// File messages name the file and give the reason in Polish, followed by the
// system's own words in parentheses, for example
//   Nie mogę otworzyć pliku "/dane/a.pak": nie ma takiego pliku ani katalogu (No such file or directory).
//
// Everything here is thread-safe.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

namespace kadrix::Messages {

// --- Fixed texts ---------------------------------------------------------------
// A package that will not open: a wrong password and damage look alike.
inline constexpr const char* kBadPasswordOrDamaged = "Złe hasło lub plik jest uszkodzony!";
// The container refused the payload it read.
inline constexpr const char* kFileCorrupt = "Plik jest uszkodzony.";
// The compressed stream cannot be decoded.
inline constexpr const char* kCompressedCorrupt = "Compressed file is corrupt";
// A picture file whose extension is neither .bmp, .jpg nor .jpe.
inline constexpr const char* kUnsupportedPicture = "Ten format obrazu nie jest uznawany przez program.";
// A picture command before any package was created or opened.
inline constexpr const char* kNoPackage = "Nie widzę pliku pakietu - utwórz więc nowy pakiet.";
// Paste with nothing copied.
inline constexpr const char* kNothingCopied =
    "Nie widzę skopiowanego uprzednio obrazu - proszę uruchom opcję kopiowania";
// A JPEG the library refused, with libjpeg's message number.
std::string jpegError(int code);  // "JPEG error #N"

// --- Keys and encryption --------------------------------------------------------
inline constexpr const char* kRefusedKey = "Szyfr odrzucił to hasło. Wybierz inne hasło.";
inline constexpr const char* kKeyWithoutBytes =
    "Hasło nie może być puste ani mieć długości będącej wielokrotnością 256 znaków.";
inline constexpr const char* kCannotDecrypt =
    "Nie można odszyfrować danych: złe hasło lub dane są uszkodzone.";

// --- The sealed mode ---------------------------------------------------------------
inline constexpr const char* kCryptoUnavailable = "Nie można przygotować biblioteki szyfrującej.";
// The strong save's password, asked twice.
inline constexpr const char* kEmptyStrongPassword =
    "Puste hasło nie zabezpieczy pakietu. Pakiet nie został zapisany.";
inline constexpr const char* kPasswordsDiffer =
    "Powtórzone hasło różni się od pierwszego. Pakiet nie został zapisany.";
// A password the compatible encryption would weaken, refused on saving.
inline constexpr const char* kPasswordOutsideCodePage =
    "Zapis utajniony zamieniłby znaki tego hasła spoza polskiej strony kodowej na znaki zapytania. "
    "Wybierz inne hasło albo zapis silnie utajniony.";
inline constexpr const char* kPasswordTooLong =
    "Zapis utajniony bierze pod uwagę tylko 72 pierwsze znaki hasła. "
    "Wybierz krótsze hasło albo zapis silnie utajniony.";
// Every save that sets a new password asks for it twice.
inline constexpr const char* kNewPasswordPrompt = "Wprowadź nowe hasło pakietu";
// Opening a protected package names it; a wrong password is asked again.
inline constexpr const char* kPasswordForPackage = "Hasło pakietu „%1”";
inline constexpr const char* kWrongPasswordForPackage = "Złe hasło. Spróbuj jeszcze raz: „%1”";
// The plain save of a protected package.
inline constexpr const char* kKeepProtectionQuestion =
    "Pakiet „%1” jest chroniony hasłem (%2).\nCzy zapisać go jawnie, bez hasła?";
inline constexpr const char* kKeepProtectionButton = "Zachowaj hasło";
inline constexpr const char* kRemoveProtectionButton = "Zapisz jawnie";
// The session locked while a protected package was open.
inline constexpr const char* kClosedOnLock =
    "Sesja zablokowana: pakiet „%1” zamknięto. Otwórz go ponownie, podając hasło.";
inline constexpr const char* kKeptOnLock =
    "Sesja zablokowana, ale pakiet „%1” ma niezapisane zmiany: pozostał otwarty.";
// How a package is protected, as kadrix-pak names it.
inline constexpr const char* kModePlain = "jawny";
inline constexpr const char* kModeCompatible = "utajniony (tryb zgodny)";
inline constexpr const char* kModeSealed = "silnie utajniony";
inline constexpr const char* kModeCompressed = ", skompresowany";

// --- The container ----------------------------------------------------------------
inline constexpr const char* kEntryNameTooLong = "Nazwa wpisu jest za długa (najwyżej 65535 bajtów).";

// --- The inner package ---------------------------------------------------------
// "%1" is replaced by one of the faults below, whose "%1" is a number.
inline constexpr const char* kPackageDamaged = "Pakiet jest uszkodzony: %1";
inline constexpr const char* kPackageCountFault = "liczba obrazów %1 nie zgadza się z długością pliku.";
inline constexpr const char* kPackageNameFault = "nazwa obrazu nr %1 jest dłuższa niż 11 znaków.";
inline constexpr const char* kPackageDataSizeFault =
    "rozmiar bloku danych %1 nie zgadza się z długością pliku.";
inline constexpr const char* kPackagePictureFault = "obraz nr %1 wskazuje poza blok danych.";
inline constexpr const char* kPackageTooLarge = "Pakiet nie może przekroczyć 2 GB danych obrazów.";
// Bytes to be saved beyond a 32-bit size field: "%1" is their count.
inline constexpr const char* kTooLargeToSave =
    "Za dużo danych do zapisania: %1 bajtów, najwyżej 2147483647 (2 GB).";
std::string tooLarge(int64_t size);

// --- Pictures ----------------------------------------------------------------------
// "%1" the file, "%2" the image library's reason.
inline constexpr const char* kBitmapUnreadable = "Nie mogę odczytać obrazu BMP \"%1\": %2";
// "%1" the image library's reason.
inline constexpr const char* kBitmapUnwritable = "Nie mogę zapisać obrazu BMP: %1";

// --- Recovery ----------------------------------------------------------------------
// What became of each picture of a damaged package.
inline constexpr const char* kPictureRecovered = "odzyskany";
inline constexpr const char* kPictureDamaged = "uszkodzony";
inline constexpr const char* kPictureLost = "utracony";
// The name of a picture found by its own structure, without its record.
inline constexpr const char* kFoundPictureName = "znaleziony";
// "%1" recovered of "%2" known.
inline constexpr const char* kRecoveredOf = "Odzyskano obrazów: %1 z %2.";
inline constexpr const char* kPackageWhole = "Pakiet jest cały.";
// The window's offer, when a package file will not open: "%1" the failure
// (kOpenFailed filled in). The buttons: recover (the default) and cancel.
inline constexpr const char* kOfferRecovery =
    "%1\n\nOdzyskać obrazy, które przetrwały w całości? Otworzą się jako nowy, niezapisany pakiet; "
    "uszkodzony plik pozostanie nietknięty.";
inline constexpr const char* kRecoverButton = "Odzyskaj";
inline constexpr const char* kCancelButton = "Anuluj";

// --- A damaged picture in the window ------------------------------------------
// "%1" its number, "%2" its name, "%3" the decoder's or the store's words.
inline constexpr const char* kPictureUnreadable = "Obraz nr %1 („%2”) jest uszkodzony: %3";
// "%1" its number, "%2" its name.
inline constexpr const char* kDamagedNoPreview = "Obraz nr %1 („%2”) jest uszkodzony; nie mogę go pokazać.";
inline constexpr const char* kDamagedNoExport = "Obraz nr %1 („%2”) jest uszkodzony; nie mogę go zapisać.";
// Its details, where its size would be.
inline constexpr const char* kDamagedDetails = "Obraz uszkodzony";

// --- Opening and saving a package in the window ----------------------------------
// "%1" the file, "%2" why (one of the reasons below, or the damage's words).
inline constexpr const char* kOpenFailed = "Nie mogę otworzyć pakietu „%1”: %2";
inline constexpr const char* kOpenNotAFile = "to nie jest zwykły plik.";
inline constexpr const char* kOpenNoSuchFile = "nie ma takiego pliku.";
inline constexpr const char* kOpenCutShort = "plik kończy się przedwcześnie, jest uszkodzony.";
inline constexpr const char* kOpenNoPictures = "plik nie zawiera obrazów Kadrix.";
// "%1" the package's file name (or its name while it has no file).
inline constexpr const char* kUnsavedChanges =
    "Pakiet „%1” zawiera niezapisane zmiany.\nCzy zapisać je przed zamknięciem pakietu?";
// "%1" the file chosen in the save dialog.
inline constexpr const char* kReplaceFile = "Plik „%1” już istnieje.\nCzy zastąpić go tym pakietem?";
// "%1" the file chosen in the picture's save dialog.
inline constexpr const char* kReplacePictureFile = "Plik „%1” już istnieje.\nCzy zastąpić go tym obrazem?";
// The "Ostatnio otwierane" menu with no package in it.
inline constexpr const char* kNoRecentPackages = "(brak)";
// The hint of one of its items: "%1" the package file.
inline constexpr const char* kRecentPackageHint = "Otwiera pakiet %1";
inline constexpr const char* kNewPackageCaption = "Tworzenie nowego pakietu";
inline constexpr const char* kNewPackagePrompt = "Wstaw nazwę bez rozszerzenia";
// "%1" the picture's name.
inline constexpr const char* kConfirmDelete = "Potwierdź, że mam usunąć obraz %1?";
// "%1" how many pictures are selected.
inline constexpr const char* kConfirmDeleteSelected = "Potwierdź, że mam usunąć zaznaczone obrazy (%1)?";
// Writing pictures to a folder: "%1" the folder, "%2" how many of its files
// would be replaced.
inline constexpr const char* kReplacePictureFiles =
    "W folderze „%1” są już pliki o nazwach zapisywanych obrazów (%2).\nCzy je zastąpić?";
// "%1" the pictures not turned (damaged, or too small to turn without
// decoding), one "number name" a line.
inline constexpr const char* kNotTurned = "Nie obrócono obrazów:\n%1";
// "%1" the pictures left out, one "number name" a line.
inline constexpr const char* kDamagedNotExported = "Nie zapisano uszkodzonych obrazów:\n%1";

// --- Undo in the window ----------------------------------------------------------
// The changes "Cofnij" and "Ponów" name ("Cofnij: dodanie obrazów"): of one
// picture, of several.
inline constexpr const char* kStepAddOne = "dodanie obrazu";
inline constexpr const char* kStepAddSeveral = "dodanie obrazów";
inline constexpr const char* kStepInsert = "wstawienie obrazu";
inline constexpr const char* kStepDeleteOne = "usunięcie obrazu";
inline constexpr const char* kStepDeleteSeveral = "usunięcie obrazów";
inline constexpr const char* kStepPasteOne = "wklejenie obrazu";
inline constexpr const char* kStepPasteSeveral = "wklejenie obrazów";
inline constexpr const char* kStepMoveOne = "przeniesienie obrazu";
inline constexpr const char* kStepMoveSeveral = "przeniesienie obrazów";
inline constexpr const char* kStepSort = "sortowanie według nazwy";
inline constexpr const char* kStepRename = "zmiana nazwy obrazu";
inline constexpr const char* kStepTurnOne = "obrót obrazu";
inline constexpr const char* kStepTurnSeveral = "obrót obrazów";

// --- Progress --------------------------------------------------------------------
inline constexpr const char* kAdding = "Dodawanie obrazów do pakietu...";
inline constexpr const char* kOpening = "Otwieranie pakietu...";
inline constexpr const char* kSaving = "Zapisywanie pakietu...";

// --- Streams, files and memory ---------------------------------------------------
// Bytes counted for that are not there, in memory.
inline constexpr const char* kDataCutOff = "Dane kończą się przedwcześnie.";
inline constexpr const char* kOutOfMemory = "Za mało pamięci.";
inline constexpr const char* kUnknownError = "Nieznany błąd.";

// --- kadrix, the program's command line ----------------------------------------------
inline constexpr const char* kKadrixHelp =
    "Sposób użycia: kadrix [opcje] [PLIK]\n"
    "Kadrix gromadzi obrazy JPEG i BMP w jednym pliku pakietu, jawnie lub z hasłem.\n"
    "\n"
    "Opcje:\n"
    "  -h, --help     Wyświetla tę pomoc i kończy.\n"
    "  -v, --version  Wyświetla numer wersji i kończy.\n"
    "\n"
    "Argumenty:\n"
    "  PLIK           Pakiet do otwarcia (.pak).\n";
inline constexpr const char* kKadrixUnknownOption = "Nieznana opcja \"%1\".";
inline constexpr const char* kKadrixOneFile = "Podaj najwyżej jeden plik pakietu.";
inline constexpr const char* kKadrixHelpHint = "Pomoc: kadrix --help";

// --- kadrix-pak ---------------------------------------------------------------------
// "%1".."%9" are replaced by Messages::format.
inline constexpr const char* kPakHelp =
    "kadrix-pak %1 - pakiety obrazów Kadrix z wiersza poleceń\n"
    "\n"
    "Użycie:\n"
    "  kadrix-pak create PAKIET.pak [--compress] [--password-file PLIK] OBRAZ...\n"
    "      Tworzy pakiet z obrazów JPEG (.jpg, .jpe) i BMP (.bmp), w podanej kolejności.\n"
    "      Istniejący PAKIET.pak jest zastępowany tylko wtedy, gdy jest pakietem.\n"
    "      --compress         kompresuje pakiet\n"
    "      --password-file    szyfruje pakiet hasłem z pierwszego wiersza pliku (tryb zgodny:\n"
    "                         najwyżej 72 znaki z polskiej strony kodowej)\n"
    "      --strong           z --password-file: zapis silnie utajniony (Argon2id,\n"
    "                         XChaCha20-Poly1305); starsze wersje go nie otworzą\n"
    "  kadrix-pak list PAKIET [--password-file PLIK] [--tsv]\n"
    "      Wypisuje tryb pakietu, a potem obrazy: numer, nazwę, typ, szerokość, wysokość,\n"
    "      rozmiar i przesunięcie.\n"
    "      --tsv              te same kolumny rozdzielone tabulatorami, bez nagłówka\n"
    "  kadrix-pak extract PAKIET KATALOG [--password-file PLIK]\n"
    "      Zapisuje każdy obraz w jego formacie źródłowym jako KATALOG/NNN-nazwa.rozszerzenie.\n"
    "      Plik o tej samej nazwie już w katalogu jest zastępowany; inne pliki zostają.\n"
    "  kadrix-pak verify PAKIET [--password-file PLIK]\n"
    "      Dekoduje każdy obraz i wymienia uszkodzone.\n"
    "  kadrix-pak salvage PAKIET KATALOG [--password-file PLIK]\n"
    "      Odzyskuje z uszkodzonego pakietu każdy obraz, który da się odczytać w całości,\n"
    "      i zapisuje go jak extract; obraz znaleziony bez swojego rekordu dostaje\n"
    "      kolejny numer po obrazach pakietu i nazwę \"znaleziony\".\n"
    "  kadrix-pak thumbnail PAKIET PLIK.png ROZMIAR\n"
    "      Zapisuje pierwszy obraz pakietu jawnego lub skompresowanego jako miniaturę PNG\n"
    "      mieszczącą się w kwadracie ROZMIAR x ROZMIAR (1 do 1024); pakiet zaszyfrowany\n"
    "      nie dostaje miniatury.\n"
    "  kadrix-pak --help | --version\n"
    "\n"
    "Bez --password-file hasło zaszyfrowanego pakietu jest pobierane z terminala, bez echa.\n"
    "\n"
    "Kod wyjścia: 0 sukces, 1 złe użycie, 2 uszkodzony pakiet lub złe hasło,\n"
    "3 inny błąd wejścia/wyjścia.\n";
inline constexpr const char* kPakHelpHint = "Pomoc: kadrix-pak --help";
inline constexpr const char* kPakNoCommand = "Brak polecenia.";
inline constexpr const char* kPakUnknownCommand = "Nieznane polecenie \"%1\".";
inline constexpr const char* kPakUnknownOption = "Nieznana opcja \"%1\" polecenia %2.";
inline constexpr const char* kPakPasswordFileNeedsName = "Opcja --password-file wymaga nazwy pliku.";
inline constexpr const char* kPakNoPasswordOnCommandLine =
    "Hasło podaje się w pliku (--password-file) albo na terminalu, nigdy w wierszu poleceń.";
inline constexpr const char* kPakStrongNeedsFile = "Opcja --strong wymaga hasła w pliku (--password-file).";
// "%1" the command's name.
inline constexpr const char* kPakNeedsOnePackage = "Polecenie %1 wymaga dokładnie jednego pakietu.";
inline constexpr const char* kPakNeedsPackageAndFolder = "Polecenie %1 wymaga pakietu i katalogu.";
inline constexpr const char* kPakCreateNeeds =
    "Polecenie create wymaga nazwy pakietu i co najmniej jednego obrazu.";
inline constexpr const char* kPakOutputIsPicture = "Pakiet \"%1\" jest jednym z obrazów; nie zastąpię go.";
inline constexpr const char* kPakOutputNotRegular =
    "\"%1\" nie jest zwykłym plikiem; nie zastąpię go pakietem.";
inline constexpr const char* kPakOutputNotPackage =
    "Plik \"%1\" istnieje i nie jest pakietem; nie zastąpię go.";
inline constexpr const char* kPakStdoutFailed = "Nie mogę zapisać wyniku na standardowe wyjście.";
inline constexpr const char* kPakInputOutput = "Błąd wejścia/wyjścia: %1";
inline constexpr const char* kPakPasswordFileEmpty = "Plik z hasłem \"%1\" zaczyna się pustym wierszem.";
inline constexpr const char* kPakPasswordPrompt = "Hasło do %1: ";
inline constexpr const char* kPakNoTerminal =
    "Pakiet jest zaszyfrowany, a nie ma terminala, by zapytać o hasło (użyj --password-file).";
inline constexpr const char* kPakModeLine = "Pakiet: %1%2";
inline constexpr const char* kPakPictureUnreadable = "Nie mogę odczytać obrazu \"%1\": %2";
inline constexpr const char* kPakListHeader =
    "  Nr  Nazwa        Typ   Szerokość  Wysokość      Rozmiar  Przesunięcie";
// "%1" the number, "%2" the name, "%3" what is wrong with it.
inline constexpr const char* kPakPictureNotWritten = "obraz %1 (%2): %3";
inline constexpr const char* kPakPictureFault = "Obraz %1 (%2): %3";
inline constexpr const char* kPakNotWrittenCount = "Nie zapisano uszkodzonych obrazów: %1.";
inline constexpr const char* kPakUnlikeRecordCount =
    "Zapisano obrazy o innych wymiarach, niż podają ich rekordy: %1.";
inline constexpr const char* kPakJpegWarning = "uszkodzone dane JPEG (JPEG warning #%1)";
inline constexpr const char* kPakSizeMismatch = "wymiary %1x%2 nie zgadzają się z zapisanymi %3x%4";
inline constexpr const char* kPakDamagedOf = "Uszkodzone obrazy: %1 z %2.";
inline constexpr const char* kPakAllGood = "Wszystkie obrazy są poprawne: %1.";
// Progress through a package's pictures, on a terminal.
inline constexpr const char* kPakProgress = "Obrazy: %1 z %2";
inline constexpr const char* kPakThumbnailNeeds = "Polecenie thumbnail wymaga pakietu, pliku PNG i rozmiaru.";
inline constexpr const char* kPakThumbnailSize = "Rozmiar miniatury \"%1\" nie jest liczbą od 1 do %2.";
// "%1" the package.
inline constexpr const char* kPakThumbnailProtected =
    "Pakiet \"%1\" jest zaszyfrowany: miniatury nie będzie.";
inline constexpr const char* kPakThumbnailEmpty = "Pakiet \"%1\" nie zawiera obrazów.";
inline constexpr const char* kPakThumbnailTooLarge =
    "Pierwszy obraz pakietu \"%1\" jest za duży na miniaturę.";
inline constexpr const char* kPakThumbnailDamaged =
    "Pakiet \"%1\" jest uszkodzony albo nie jest pakietem: miniatury nie będzie.";

// text with "%1".."%9" replaced by args in order; a "%" before anything
// else, or a number without its argument, stays as it is.
std::string format(const char* text, std::initializer_list<std::string_view> args);

// The reason for a system error number in Polish, or nullptr for a number
// the table does not know (the system's own words then stand alone).
const char* reason(int error);
// "<what failed> "<path>": <reason> (<system's words>)." Without a path the
// message speaks of data instead of a file; without an error number it ends
// after the path.
std::string fileError(StreamOp operation, const std::string& path, int error);
// A file that ends before the bytes counted for were read.
std::string cutOffFile(const std::string& path);
// A package file changed in place by another program while it was open.
std::string fileChanged(const std::string& path);

// The words for any exception that leaves a command: the kind's own message,
// and the table's words for the standard library's kinds (no memory).
std::string describe(const std::exception& e);

}  // namespace kadrix::Messages
