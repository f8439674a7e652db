// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Messages.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace kadrix::Messages {

namespace {

struct Reason {
  int error;
  const char* text;
};

constexpr Reason kReasons[] = {
    {ENOENT, "nie ma takiego pliku ani katalogu"},
    {ENOTDIR, "część ścieżki nie jest katalogiem"},
    {EACCES, "brak uprawnień"},
    {EPERM, "brak uprawnień"},
    {ENOSPC, "brak miejsca na dysku"},
    {EDQUOT, "przekroczony przydział miejsca na dysku"},
    {EROFS, "system plików jest tylko do odczytu"},
    {EISDIR, "to jest katalog, nie plik"},
    {EFBIG, "plik jest za duży"},
    {EOVERFLOW, "plik jest za duży"},
    {EIO, "błąd wejścia/wyjścia dysku"},
    {ENAMETOOLONG, "nazwa jest za długa"},
    {ELOOP, "za dużo dowiązań symbolicznych"},
    {EMFILE, "za dużo otwartych plików"},
    {ENFILE, "za dużo otwartych plików"},
    {EBUSY, "plik jest zajęty"},
    {ETXTBSY, "plik jest zajęty"},
    {EEXIST, "plik już istnieje"},
    {ENOMEM, "za mało pamięci"},
    {ESPIPE, "to nie jest zwykły plik"},
};

// Only Read and Write choose between "pliku" and "danych" by the file flag; every other operation
// speaks of a file. The return after the switch covers a value outside the listed cases.
const char* failedTo(StreamOp operation, bool file) {
  switch (operation) {
    case StreamOp::Open:
      return "Nie mogę otworzyć pliku";
    case StreamOp::Create:
      return "Nie mogę utworzyć pliku";
    case StreamOp::Read:
      return file ? "Nie mogę odczytać pliku" : "Nie mogę odczytać danych";
    case StreamOp::Write:
      return file ? "Nie mogę zapisać pliku" : "Nie mogę zapisać danych";
    case StreamOp::Delete:
      return "Nie mogę usunąć pliku";
    case StreamOp::CreateFolder:
      return "Nie mogę utworzyć katalogu";
  }
  return "Nie mogę użyć pliku";
}

// The system's own words; strerror_r, since errors may be raised on several
// threads at once.
std::string systemWords(int error) {
  char buffer[256];
  // The result is used as a char pointer (the GNU form), which may point at a static string rather
  // than into buffer; either way it is copied into the std::string before buffer goes out of
  // scope.
  return ::strerror_r(error, buffer, sizeof(buffer));
}

}  // namespace

std::string tooLarge(int64_t size) {
  std::string text = kTooLargeToSave;
  // Replaces the first "%1" in the fixed text, two characters wide; for example, 3000000000 gives
  // "Za dużo danych do zapisania: 3000000000 bajtów, …".
  text.replace(text.find("%1"), 2, std::to_string(size));
  return text;
}

std::string jpegError(int code) { return "JPEG error #" + std::to_string(code); }

// Linear scan in table order; the first entry with a matching number wins, and an unknown number
// gives nullptr.
const char* reason(int error) {
  for (const Reason& r : kReasons) {
    if (r.error == error) return r.text;
  }
  return nullptr;
}

std::string fileError(StreamOp operation, const std::string& path, int error) {
  // An empty path selects the "data" wording and omits the quoted name; for example, Write, "" and
  // EIO give "Nie mogę zapisać danych: błąd wejścia/wyjścia dysku (<system's words>).".
  std::string text = failedTo(operation, !path.empty());
  if (!path.empty()) text += " \"" + path + "\"";
  // Error 0 means no reason at all, so the text ends with the path and a period.
  if (error != 0) {
    // A number missing from the table skips the colon part; only the system's words in parentheses
    // follow.
    if (const char* why = reason(error)) text += std::string(": ") + why;
    text += " (" + systemWords(error) + ")";
  }
  return text + ".";
}

std::string cutOffFile(const std::string& path) {
  // With no path, the fixed in-memory text is used instead of naming a file.
  if (path.empty()) return kDataCutOff;
  return "Plik \"" + path + "\" kończy się przedwcześnie.";
}

std::string fileChanged(const std::string& path) {
  return "Plik \"" + path +
         "\" został zmieniony przez inny program, gdy pakiet był otwarty. Obrazów z tego pliku nie "
         "można już odczytać; obrazy dodane i zmienione od otwarcia zostają w pamięci.";
}

std::string describe(const std::exception& e) {
  // dynamic_cast also matches types derived from bad_alloc, and their implementation-defined
  // what() text is replaced by the table's words.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return kOutOfMemory;
  return e.what();
}

std::string format(const char* text, std::initializer_list<std::string_view> args) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Reading p[1] stays in bounds because p[0] is not the terminator. For example, "%1 z %2" with
    // {"3","5"} gives "3 z 5"; "%3" with two arguments and "%0" are copied unchanged.
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      const size_t n = static_cast<size_t>(p[1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        // Steps over the digit as well, so it is not copied after the argument.
        ++p;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace kadrix::Messages
