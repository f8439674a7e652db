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
#include <string>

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

// --- Progress --------------------------------------------------------------------
inline constexpr const char* kAdding = "Dodawanie obrazów do pakietu...";
inline constexpr const char* kOpening = "Otwieranie pakietu...";
inline constexpr const char* kSaving = "Zapisywanie pakietu...";

// --- Streams, files and memory ---------------------------------------------------
// Bytes counted for that are not there, in memory.
inline constexpr const char* kDataCutOff = "Dane kończą się przedwcześnie.";
inline constexpr const char* kOutOfMemory = "Za mało pamięci.";
inline constexpr const char* kUnknownError = "Nieznany błąd.";

// The reason for a system error number in Polish, or nullptr for a number
// the table does not know (the system's own words then stand alone).
const char* reason(int error);
// "<what failed> "<path>": <reason> (<system's words>)." Without a path the
// message speaks of data instead of a file; without an error number it ends
// after the path.
std::string fileError(StreamOp operation, const std::string& path, int error);
// A file that ends before the bytes counted for were read.
std::string cutOffFile(const std::string& path);

// The words for any exception that leaves a command: the kind's own message,
// and the table's words for the standard library's kinds (no memory).
std::string describe(const std::exception& e);

}  // namespace kadrix::Messages
