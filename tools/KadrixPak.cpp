// SPDX-License-Identifier: GPL-3.0-or-later
#include "KadrixPak.h"

// Qt
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QString>

// Standard
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <sstream>
#include <system_error>
#include <utility>

// Local
#include "TerminalPassword.h"
#include "container/ECorruptFile.h"
#include "container/EWeakKey.h"
#include "container/QuavStreamCol.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/JpegImage.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"
#include "platform/Win1250.h"
#include "store/CompatiblePassword.h"
#include "store/PackageErrors.h"
#include "store/PackageFile.h"
#include "store/PackageStore.h"
#include "store/PictureExport.h"

#ifndef KADRIX_VERSION
#define KADRIX_VERSION "1.0.0"
#endif

namespace kadrix {

namespace {

// Ends a command with a given exit status and message.
struct Failure {
  int code;
  std::string message;
};

[[noreturn]] void usage(const std::string& message) { throw Failure{KadrixPak::kUsage, message}; }
[[noreturn]] void damaged(const std::string& detail) { throw Failure{KadrixPak::kDamaged, detail}; }
[[noreturn]] void inputOutput(const std::string& message) { throw Failure{KadrixPak::kInputOutput, message}; }

// A name fit to print: control characters (which could steer the terminal or
// break a tab-separated line) become '?'.
QString printable(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) c = u'?';
  }
  return out;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The key bytes of a password typed or stored as UTF-8: Windows-1250 for the
// compatible mode, the UTF-8 bytes whole for the sealed one.
std::string keyBytes(const std::string& text, TQuavStreams::KeyMode mode) {
  if (mode == TQuavStreams::KeyMode::Sealed) return text;
  return Win1250::fromUnicode(QString::fromUtf8(text));
}

// Whether path names an existing file (following links); st then tells what.
bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// An existing output of create must be a package: a picture, a document or
// anything else given by mistake is refused rather than replaced.
void checkCreateOutput(const std::string& outPath, const std::vector<std::string>& pictures) {
  struct stat out {};
  if (!statPath(outPath, out)) return;  // a new file
  for (const std::string& picture : pictures) {
    struct stat in {};
    if (statPath(picture, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      usage("Pakiet \"" + outPath + "\" jest jednym z obrazów; nie zastąpię go.");
    }
  }
  if (!S_ISREG(out.st_mode)) usage("\"" + outPath + "\" nie jest zwykłym plikiem; nie zastąpię go pakietem.");
  if (out.st_size == 0) return;  // nothing to lose
  bool package = false;
  try {
    FileStream existing(outPath, FileStream::Mode::Read);
    package = TQuavStreams::LooksLikeContainer(existing);
  } catch (const EStreamError&) {
    // Unreadable: it may hold anything, so it is kept.
  }
  if (!package) usage("Plik \"" + outPath + "\" istnieje i nie jest pakietem; nie zastąpię go.");
}

}  // namespace

int KadrixPak::run(const std::vector<std::string>& args) {
  const int code = runCommand(args);
  // Output that never arrived (a full disk, a closed pipe) is no success.
  out_.flush();
  if (!out_) {
    err_ << "kadrix-pak: Nie mogę zapisać wyniku na standardowe wyjście.\n";
    return code == kOk ? kInputOutput : code;
  }
  return code;
}

int KadrixPak::runCommand(const std::vector<std::string>& args) {
  try {
    return dispatch(args);
  } catch (const Failure& f) {
    if (f.code == kDamaged) {
      err_ << Messages::kBadPasswordOrDamaged << "\n";
      if (!f.message.empty()) err_ << "kadrix-pak: " << f.message << "\n";
    } else {
      err_ << "kadrix-pak: " << f.message << "\n";
      if (f.code == kUsage) err_ << "Pomoc: kadrix-pak --help\n";
    }
    return f.code;
  } catch (const ECorruptFile& e) {
    err_ << Messages::kBadPasswordOrDamaged << "\nkadrix-pak: " << e.what() << "\n";
    return kDamaged;
  } catch (const TerminalPassword::NoTerminal& e) {
    err_ << "kadrix-pak: " << e.what() << "\n";
    return kUsage;
  } catch (const EWeakKey&) {
    err_ << "kadrix-pak: " << Messages::kRefusedKey << "\n";
    return kUsage;
  } catch (const EKeyWithoutBytes&) {
    err_ << "kadrix-pak: " << Messages::kKeyWithoutBytes << "\n";
    return kUsage;
  } catch (const ETooLarge& e) {
    // More than the format's size fields can state: refused before a byte
    // of the package is written, like a refused password.
    err_ << "kadrix-pak: " << e.what() << "\n";
    return kUsage;
  } catch (const EPackageTooLarge& e) {
    err_ << "kadrix-pak: " << e.what() << "\n";
    return kUsage;
  } catch (const std::bad_alloc& e) {
    err_ << "kadrix-pak: " << Messages::describe(e) << "\n";
    return kInputOutput;
  } catch (const EStreamError& e) {
    // Every stream kind's message names its file and the system's reason.
    err_ << "kadrix-pak: " << e.what() << "\n";
    return kInputOutput;
  } catch (const std::exception& e) {
    err_ << "kadrix-pak: Błąd wejścia/wyjścia: " << e.what() << "\n";
    return kInputOutput;
  }
}

int KadrixPak::dispatch(const std::vector<std::string>& args) {
  if (args.empty()) usage("Brak polecenia.");
  if (args[0] == "--help" || args[0] == "-h") {
    printHelp();
    return kOk;
  }
  if (args[0] == "--version") {
    out_ << "kadrix-pak " << KADRIX_VERSION << "\n";
    return kOk;
  }
  const Options o = parse(args);
  if (o.command == "--help") {
    printHelp();
    return kOk;
  }
  if (o.command == "create") return create(o);
  if (o.command == "list") return list(o);
  if (o.command == "extract") return extract(o);
  if (o.command == "verify") return verify(o);
  if (o.command == "salvage") return salvage(o);
  usage("Nieznane polecenie \"" + o.command + "\".");
}

KadrixPak::Options KadrixPak::parse(const std::vector<std::string>& args) {
  Options o;
  o.command = args[0];
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      o.positional.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      o.command = "--help";
      return o;
    } else if (a == "--compress" && o.command == "create") {
      o.compress = true;
    } else if (a == "--strong" && o.command == "create") {
      o.strong = true;
    } else if (a == "--tsv" && o.command == "list") {
      o.tsv = true;
    } else if (a == "--password-file") {
      if (i + 1 >= args.size()) usage("Opcja --password-file wymaga nazwy pliku.");
      o.hasPasswordFile = true;
      o.passwordFile = args[++i];
    } else if (a.rfind("--password", 0) == 0) {
      usage("Hasło podaje się w pliku (--password-file) albo na terminalu, nigdy w wierszu poleceń.");
    } else {
      usage("Nieznana opcja \"" + a + "\" polecenia " + o.command + ".");
    }
  }
  return o;
}

void KadrixPak::printHelp() {
  out_ << "kadrix-pak " << KADRIX_VERSION << " - pakiety obrazów Kadrix z wiersza poleceń\n"
       << "\n"
       << "Użycie:\n"
       << "  kadrix-pak create PAKIET.pak [--compress] [--password-file PLIK] OBRAZ...\n"
       << "      Tworzy pakiet z obrazów JPEG (.jpg, .jpe) i BMP (.bmp), w podanej kolejności.\n"
       << "      Istniejący PAKIET.pak jest zastępowany tylko wtedy, gdy jest pakietem.\n"
       << "      --compress         kompresuje pakiet\n"
       << "      --password-file    szyfruje pakiet hasłem z pierwszego wiersza pliku (tryb zgodny:\n"
       << "                         najwyżej 72 znaki z polskiej strony kodowej)\n"
       << "      --strong           z --password-file: zapis silnie utajniony (Argon2id,\n"
       << "                         XChaCha20-Poly1305); starsze wersje go nie otworzą\n"
       << "  kadrix-pak list PAKIET [--password-file PLIK] [--tsv]\n"
       << "      Wypisuje tryb pakietu, a potem obrazy: numer, nazwę, typ, szerokość, wysokość,\n"
       << "      rozmiar i przesunięcie.\n"
       << "      --tsv              te same kolumny rozdzielone tabulatorami, bez nagłówka\n"
       << "  kadrix-pak extract PAKIET KATALOG [--password-file PLIK]\n"
       << "      Zapisuje każdy obraz w jego formacie źródłowym jako KATALOG/NNN-nazwa.rozszerzenie.\n"
       << "      Plik o tej samej nazwie już w katalogu jest zastępowany; inne pliki zostają.\n"
       << "  kadrix-pak verify PAKIET [--password-file PLIK]\n"
       << "      Dekoduje każdy obraz i wymienia uszkodzone.\n"
       << "  kadrix-pak salvage PAKIET KATALOG [--password-file PLIK]\n"
       << "      Odzyskuje z uszkodzonego pakietu każdy obraz, który da się odczytać w całości,\n"
       << "      i zapisuje go jak extract; obraz znaleziony bez swojego rekordu dostaje\n"
       << "      kolejny numer po obrazach pakietu i nazwę \"znaleziony\".\n"
       << "  kadrix-pak --help | --version\n"
       << "\n"
       << "Bez --password-file hasło zaszyfrowanego pakietu jest pobierane z terminala, bez echa.\n"
       << "\n"
       << "Kod wyjścia: 0 sukces, 1 złe użycie, 2 uszkodzony pakiet lub złe hasło,\n"
       << "3 inny błąd wejścia/wyjścia.\n";
}

std::string KadrixPak::passwordFromFile(const Options& o) {
  if (!o.hasPasswordFile) return {};
  // Opened as a stream first, so a file the system will not give out is
  // reported with the system's reason, as every file is.
  const FileStream probe(o.passwordFile, FileStream::Mode::Read);
  QFile file(qpath(o.passwordFile));
  if (!file.open(QIODevice::ReadOnly)) {
    inputOutput("Nie mogę odczytać pliku z hasłem \"" + o.passwordFile + "\": " + utf8(file.errorString()));
  }
  QByteArray line = file.readLine();
  if (line.endsWith('\n')) line.chop(1);
  if (line.endsWith('\r')) line.chop(1);
  std::string password = line.toStdString();
  line.fill('\0');
  if (password.empty()) usage("Plik z hasłem \"" + o.passwordFile + "\" zaczyna się pustym wierszem.");
  return password;
}

KadrixPak::Mode KadrixPak::loadPackage(const Options& o, const std::string& path, PackageStore& store) {
  std::string filePassword = passwordFromFile(o);
  struct Wiped {
    std::string& secret;
    ~Wiped() { WipeSecret(secret); }
  } wiped{filePassword};
  TQuavStreams container;
  container.SetOnAskForKey([&](TQuavStreams& sender) {
    if (o.hasPasswordFile) return keyBytes(filePassword, sender.KeyAskedFor());
    std::string typed = TerminalPassword::ask("Hasło do " + path + ": ");
    std::string key = keyBytes(typed, sender.KeyAskedFor());
    WipeSecret(typed);
    return key;
  });
  // Errors of the container file and of the inner package are told apart by
  // whether the container file was read.
  bool read = false;
  PackageFile::Opened opened = PackageFile::Opened::NoPayload;
  try {
    opened = PackageFile::open(container, qpath(path), store, [&] { read = true; });
  } catch (const ECorruptFile& e) {
    if (!read) throw;
    damaged(path + ": " + e.what());
  } catch (const EReadError&) {
    // Cut off: the package is damaged. The disk's own read errors are
    // another kind (EFReadError) and end the tool as input/output errors.
    damaged("Pakiet \"" + path + "\" kończy się przedwcześnie.");
  }
  if (opened == PackageFile::Opened::NoPayload)
    damaged("Pakiet \"" + path + "\" nie zawiera danych obrazów.");
  return {container.Compressed(), container.Encrypted(), container.Sealed()};
}

void KadrixPak::printMode(const Mode& mode) {
  out_ << "Pakiet: "
       << (mode.sealed      ? Messages::kModeSealed
           : mode.encrypted ? Messages::kModeCompatible
                            : Messages::kModePlain)
       << (mode.compressed ? Messages::kModeCompressed : "") << "\n";
}

int KadrixPak::create(const Options& o) {
  if (o.positional.size() < 2) usage("Polecenie create wymaga nazwy pakietu i co najmniej jednego obrazu.");
  const std::string& outPath = o.positional[0];
  // Every picture is checked for its format before any work is done.
  for (size_t i = 1; i < o.positional.size(); ++i) {
    if (PictureKind(pictureExtension(qpath(o.positional[i]))) < 0) {
      usage(o.positional[i] + ": " + kUnsupportedPictureText);
    }
  }
  if (o.strong && !o.hasPasswordFile) usage("Opcja --strong wymaga hasła w pliku (--password-file).");
  checkCreateOutput(outPath, std::vector<std::string>(o.positional.begin() + 1, o.positional.end()));
  std::string password = passwordFromFile(o);
  struct Wiped {
    std::string& secret;
    ~Wiped() { WipeSecret(secret); }
  } wiped{password};
  std::string key;
  if (o.strong) {
    key = password;
  } else if (o.hasPasswordFile) {
    const QString text = QString::fromUtf8(password);
    const CompatiblePasswordFault fault = CheckCompatiblePassword(text);
    if (fault != CompatiblePasswordFault::None) usage(utf8(CompatiblePasswordMessage(fault)));
    key = Win1250::fromUnicode(text);
  }

  PackageStore store;
  store.newPackage(NomPaquet(fileNamePart(qpath(outPath))));
  for (size_t i = 1; i < o.positional.size(); ++i) {
    const std::string& picture = o.positional[i];
    try {
      store.Ajouter(qpath(picture));
    } catch (const EStreamError& e) {
      inputOutput(e.what());
    } catch (const Exception& e) {
      inputOutput("Nie mogę odczytać obrazu \"" + picture + "\": " + e.what());
    }
  }

  TQuavStreams container;
  container.SetCompressed(o.compress);
  container.SetEncrypted(o.hasPasswordFile && !o.strong);
  container.SetSealed(o.strong);
  container.SetKey(std::move(key));
  // The inner package is handed over without a copy; its errors name outPath.
  PackageFile::save(container, qpath(outPath), store);
  return kOk;
}

int KadrixPak::list(const Options& o) {
  if (o.positional.size() != 1) usage("Polecenie list wymaga dokładnie jednego pakietu.");
  PackageStore store;
  const Mode mode = loadPackage(o, o.positional[0], store);
  if (!o.tsv) {
    printMode(mode);
    out_ << "  Nr  Nazwa        Typ   Szerokość  Wysokość      Rozmiar  Przesunięcie\n";
  }
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    ++i;
    const QString name = printable(r.nameText());
    if (o.tsv) {
      out_ << i << '\t' << utf8(name) << '\t' << KindExtension(r.Kind) << '\t' << r.Width << '\t' << r.Height
           << '\t' << r.Size << '\t' << r.Offset << '\n';
    } else {
      out_ << std::setw(4) << i << "  " << utf8(name.leftJustified(11)) << "  " << std::left << std::setw(4)
           << KindExtension(r.Kind) << std::right << std::setw(11) << r.Width << std::setw(10) << r.Height
           << std::setw(13) << r.Size << std::setw(14) << r.Offset << '\n';
    }
  }
  return kOk;
}

int KadrixPak::extract(const Options& o) {
  if (o.positional.size() != 2) usage("Polecenie extract wymaga pakietu i katalogu.");
  const std::string& dir = o.positional[1];
  PackageStore store;
  const Mode mode = loadPackage(o, o.positional[0], store);
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed || !QFileInfo(qpath(dir)).isDir()) {
    throw EWriteError(dir, failed ? failed.value() : ENOTDIR, StreamOp::CreateFolder);
  }

  printMode(mode);
  int bad = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    ++i;
    // Only the number, the cleaned name and a fixed extension make the file
    // name, so nothing from the package can lead outside dir.
    const QString fileName = pictureFileName(i, r.nameText(), r.Kind);
    const std::string target = dir + "/" + localPath(fileName);
    try {
      store.writePictureInSourceFormat(r, qpath(target));  // written whole, then renamed into place
      out_ << utf8(fileName) << "\n";
    } catch (const EJpegError& e) {
      ++bad;
      err_ << "kadrix-pak: obraz " << i << " (" << utf8(printable(r.nameText())) << "): " << e.what() << "\n";
    }
  }
  if (bad > 0) damaged("Nie zapisano uszkodzonych obrazów: " + std::to_string(bad) + ".");
  return kOk;
}

int KadrixPak::verify(const Options& o) {
  if (o.positional.size() != 1) usage("Polecenie verify wymaga dokładnie jednego pakietu.");
  PackageStore store;
  printMode(loadPackage(o, o.positional[0], store));
  int bad = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    ++i;
    std::string problem;
    try {
      // Decoded a row at a time and nothing kept: a picture claiming a huge
      // size costs a row's memory, not the whole bitmap's.
      JpegImage jpeg;
      store.loadStoredJpeg(r, jpeg);
      const QSize decoded = jpeg.decodeAndDiscard();
      if (jpeg.lastDecodeWarnings() > 0) {
        problem = "uszkodzone dane JPEG (JPEG warning #" + std::to_string(jpeg.lastDecodeWarningCode()) + ")";
      } else if (decoded.width() != r.Width || decoded.height() != r.Height) {
        problem = "wymiary " + std::to_string(decoded.width()) + "x" + std::to_string(decoded.height()) +
                  " nie zgadzają się z zapisanymi " + std::to_string(r.Width) + "x" +
                  std::to_string(r.Height);
      }
    } catch (const EJpegError& e) {
      problem = e.what();
    }
    if (!problem.empty()) {
      ++bad;
      err_ << "Obraz " << i << " (" << utf8(printable(r.nameText())) << "): " << problem << "\n";
    }
  }
  if (bad > 0)
    damaged("Uszkodzone obrazy: " + std::to_string(bad) + " z " + std::to_string(store.count()) + ".");
  out_ << "Wszystkie obrazy są poprawne: " << store.count() << ".\n";
  return kOk;
}

}  // namespace kadrix
