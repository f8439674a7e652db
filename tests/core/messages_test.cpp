// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Messages.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace kadrix {
namespace {

// Each case checks two things: the bare reason that Messages::reason gives for an errno, and the
// whole Write message built from it. A null reason drops the ": reason" part, but the system's own
// strerror text still follows in parentheses.
TEST(Messages, SystemErrorNumbersHavePolishReasons) {
  struct Case {
    int error;
    const char* reason;  // nullptr: the system's words stand alone
  };
  // EACCES and EPERM share one reason, as do EFBIG and EOVERFLOW. EPROTO is the case with no
  // Polish reason.
  const Case cases[] = {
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
      {EMFILE, "za dużo otwartych plików"},
      {EBUSY, "plik jest zajęty"},
      {EEXIST, "plik już istnieje"},
      {EPROTO, nullptr},
  };
  for (const Case& c : cases) {
    // The strerror text labels each iteration, so a failure names the errno that caused it.
    SCOPED_TRACE(std::strerror(c.error));
    const char* reason = Messages::reason(c.error);
    if (c.reason == nullptr) {
      EXPECT_EQ(reason, nullptr);
    } else {
      // ASSERT returns from the whole test, so a reason missing here ends the loop before any
      // later case or the message checks run.
      ASSERT_NE(reason, nullptr);
      EXPECT_STREQ(reason, c.reason);
    }
    // The path holds a space and is quoted as given. For ENOENT this reads: Nie mogę zapisać pliku
    // "/x/a b.pak": nie ma takiego pliku ani katalogu, then the strerror text in parentheses, then
    // a full stop.
    const std::string expected = std::string("Nie mogę zapisać pliku \"/x/a b.pak\"") +
                                 (c.reason ? std::string(": ") + c.reason : std::string()) + " (" +
                                 std::strerror(c.error) + ").";
    EXPECT_EQ(Messages::fileError(StreamOp::Write, "/x/a b.pak", c.error), expected);
  }
  // What failed, for each operation; no system error: the message ends after the file.
  EXPECT_EQ(Messages::fileError(StreamOp::Open, "p", 0), "Nie mogę otworzyć pliku \"p\".");
  EXPECT_EQ(Messages::fileError(StreamOp::Create, "p", 0), "Nie mogę utworzyć pliku \"p\".");
  EXPECT_EQ(Messages::fileError(StreamOp::Read, "p", 0), "Nie mogę odczytać pliku \"p\".");
  EXPECT_EQ(Messages::fileError(StreamOp::Delete, "p", 0), "Nie mogę usunąć pliku \"p\".");
  EXPECT_EQ(Messages::fileError(StreamOp::CreateFolder, "p", 0), "Nie mogę utworzyć katalogu \"p\".");
  // The expected text is fixed, so describe does not pass on the implementation-defined what() of
  // std::bad_alloc.
  EXPECT_EQ(Messages::describe(std::bad_alloc()), "Za mało pamięci.");
}

// Real failures of the file system: each raises its kind, carrying the
// operation, the file and errno, and its message names the file in Polish.
TEST(Messages, FileErrorsNameTheFileAndTheReason) {
  // The process id in the folder name keeps runs of the test at the same time from sharing files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kadrix-messages-" + std::to_string(::getpid()));
  // folder.pak is a directory despite its file-like name, so opening it for reading fails with
  // EISDIR.
  std::filesystem::create_directories(dir / "folder.pak");
  // The folder "brak" is never created, so both reading and creating a file inside it fail with
  // ENOENT.
  const std::string missing = (dir / "brak" / "a.pak").string();
  const std::string folder = (dir / "folder.pak").string();
  const std::string big = (dir / "duzy.pak").string();

  struct Case {
    const char* what;
    std::function<void()> fail;
    StreamOp operation;
    std::string path;
    int error;
    const char* polish;
  };
  const Case cases[] = {
      {"open a missing file", [&] { FileStream(missing, FileStream::Mode::Read); }, StreamOp::Open, missing,
       ENOENT, "Nie mogę otworzyć pliku"},
      {"create in a missing folder", [&] { FileStream(missing, FileStream::Mode::Create); }, StreamOp::Create,
       missing, ENOENT, "Nie mogę utworzyć pliku"},
      {"open a folder", [&] { FileStream(folder, FileStream::Mode::Read); }, StreamOp::Open, folder, EISDIR,
       "Nie mogę otworzyć pliku"},
      {"atomic file in a missing folder", [&] { AtomicFile file(missing); }, StreamOp::Create, missing,
       ENOENT, "Nie mogę utworzyć pliku"},
      {"write past the size limit",
       [&] {
         // The file is created before the limit shrinks, so only the write can meet the limit.
         FileStream file(big, FileStream::Mode::Create);
         rlimit saved{};
         getrlimit(RLIMIT_FSIZE, &saved);
         rlimit small = saved;
         // A 1024-byte limit is well below the 4096 bytes written next, so the write must pass it.
         small.rlim_cur = 1024;
         // By default, going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process. With the
         // signal ignored, the write fails with EFBIG instead.
         const auto handler = std::signal(SIGXFSZ, SIG_IGN);
         setrlimit(RLIMIT_FSIZE, &small);
         const std::vector<char> bytes(4096, 'x');
         // The limit and the handler are restored on both paths, so later cases and tests run as
         // before. The catch rethrows so the loop still sees the error.
         try {
           file.write(bytes.data(), static_cast<int64_t>(bytes.size()));
         } catch (...) {
           setrlimit(RLIMIT_FSIZE, &saved);
           std::signal(SIGXFSZ, handler);
           throw;
         }
         setrlimit(RLIMIT_FSIZE, &saved);
         std::signal(SIGXFSZ, handler);
       },
       StreamOp::Write, big, EFBIG, "Nie mogę zapisać pliku"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.fail();
      ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.operation(), c.operation);
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(e.error(), c.error);
      const std::string expected =
          std::string(c.polish) + " \"" + c.path + "\": " + Messages::reason(c.error);
      // rfind(expected, 0) == 0 tests for a prefix, so text after the reason, such as the strerror
      // part, may follow.
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// Data that ends too early and a system that refuses to read are told apart:
// the first is EReadError, the second EFReadError, and neither is the other.
TEST(Messages, FormatFillsNumberedPlaces) {
  struct Case {
    const char* text;
    std::initializer_list<std::string_view> args;
    const char* expected;
  };
  // Places take arguments by number. In "%2 przed %1" with {"a", "b"}, %2 takes the second
  // argument and %1 the first, giving "b przed a".
  const Case cases[] = {
      {"Obraz %1 (%2): %3", {"7", "morze", "zły"}, "Obraz 7 (morze): zły"},
      {"%2 przed %1", {"a", "b"}, "b przed a"},
      {"%1%1", {"x"}, "xx"},
      // An argument holding "%2" is not filled again.
      {"%1 i %2", {"%2", "b"}, "%2 i b"},
      // A place without its argument, and a lone "%", stay as they are.
      {"100% z %1, %3", {"5"}, "100% z 5, %3"},
      {"koniec %", {}, "koniec %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Messages::format(c.text, c.args), c.expected);
  }
}

TEST(Messages, CutOffAndFailingReadsAreDifferentKinds) {
  // Built without a file, the error gives a general message that names none.
  EXPECT_STREQ(EReadError().what(), "Dane kończą się przedwcześnie.");
  const EReadError cut("/x/a.pak");
  EXPECT_STREQ(cut.what(), "Plik \"/x/a.pak\" kończy się przedwcześnie.");
  // A cut-off file carries errno 0, because it comes from the data and not from a failing system
  // call.
  EXPECT_EQ(cut.error(), 0);
  const EFReadError disk("/x/a.pak", EIO);
  EXPECT_EQ(disk.operation(), StreamOp::Read);
  EXPECT_EQ(
      std::string(disk.what()).rfind("Nie mogę odczytać pliku \"/x/a.pak\": błąd wejścia/wyjścia dysku", 0),
      0u);
  // Both casts start from the shared base EStreamError, so dynamic_cast checks the object's real
  // type. A null result both ways shows that neither kind derives from the other.
  EXPECT_EQ(dynamic_cast<const EReadError*>(static_cast<const EStreamError*>(&disk)), nullptr);
  EXPECT_EQ(dynamic_cast<const EFReadError*>(static_cast<const EStreamError*>(&cut)), nullptr);
}

}  // namespace
}  // namespace kadrix
