// SPDX-License-Identifier: GPL-3.0-or-later
#include "KadrixPak.h"

// Qt
#include <QBuffer>
#include <QByteArray>
#include <QSize>
#include <QString>

// Standard
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <new>
#include <optional>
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
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/JpegImage.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"
#include "store/CompatiblePassword.h"
#include "store/PackageErrors.h"
#include "store/PackageFile.h"
#include "store/PackageHeader.h"
#include "store/PackageStore.h"
#include "store/PackageThumbnail.h"
#include "store/PasswordKey.h"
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
      usage(Messages::format(Messages::kPakOutputIsPicture, {outPath}));
    }
  }
  if (!S_ISREG(out.st_mode)) usage(Messages::format(Messages::kPakOutputNotRegular, {outPath}));
  if (out.st_size == 0) return;  // nothing to lose
  bool package = false;
  try {
    FileStream existing(outPath, FileStream::Mode::Read);
    package = PackageHeader::isPackageFile(existing);
  } catch (const EStreamError&) {
    // Unreadable: it may hold anything, so it is kept.
  }
  if (!package) usage(Messages::format(Messages::kPakOutputNotPackage, {outPath}));
}

// How far a command has gone through the records, on standard error and
// only when it is a terminal, once a run has taken half a second: a line
// written over in place a few times a second, cleared at the end.
class TerminalProgress {
 public:
  TerminalProgress(std::ostream& err, int32_t total)
      : err_(err), total_(total), shown_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  ~TerminalProgress() { done(); }
  // Called before record done + 1 is worked on: a look at the clock.
  void at(int32_t done) {
    if (!shown_) return;
    const auto now = Clock::now();
    if (now - start_ < kAfter || now - last_ < kEvery) return;
    last_ = now;
    written_ = true;
    err_ << '\r' << Messages::format(Messages::kPakProgress, {std::to_string(done), std::to_string(total_)})
         << std::flush;
  }
  // Clears the line, so that what follows starts on a clean one; the line
  // comes back at the next look.
  void done() {
    if (written_) err_ << "\r\033[K" << std::flush;
    written_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kAfter = std::chrono::milliseconds(500);
  static constexpr auto kEvery = std::chrono::milliseconds(200);
  std::ostream& err_;
  int32_t total_;
  bool shown_;
  bool written_ = false;
  Clock::time_point start_, last_{};
};

// Lines for standard error gathered and written a few dozen kilobytes at a
// time: standard error is unbuffered, and a package of millions of bad
// records would otherwise cost several writes to the system per line.
class LineBuffer {
 public:
  // progress's line is cleared before lines are written.
  LineBuffer(std::ostream& out, TerminalProgress& progress) : out_(out), progress_(progress) {}
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { flush(); }
  void add(const std::string& line) {
    text_ += line;
    text_ += '\n';
    if (text_.size() >= kFlushAt) flush();
  }
  void flush() {
    if (text_.empty()) return;
    progress_.done();
    out_ << text_ << std::flush;
    text_.clear();
  }

 private:
  static constexpr size_t kFlushAt = 64 * 1024;
  std::ostream& out_;
  TerminalProgress& progress_;
  std::string text_;
};

// What is wrong with record's picture, or nothing when it decodes without an
// error or a warning. A warning ends the decoding, so damaged data costs no
// more than the rows before it.
std::string pictureProblem(const PackageStore& store, const TImageRecord& r) {
  try {
    JpegImage jpeg;
    store.loadStoredJpeg(r, jpeg);
    if (jpeg.decodesCleanly()) return {};
    if (jpeg.lastDecodeWarnings() > 0)
      return Messages::format(Messages::kPakJpegWarning, {std::to_string(jpeg.lastDecodeWarningCode())});
    jpeg.decodeAndDiscard();  // the error, in its own words
    return Messages::format(Messages::kPakJpegWarning, {std::to_string(jpeg.lastDecodeWarningCode())});
  } catch (const EJpegError& e) {
    return e.what();
  }
}

}  // namespace

// A symbolic link where a picture is extracted is replaced, not followed: a
// name the package chose never leads to a file outside the folder.
void KadrixPak::replaceLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0)
    throw EWriteError(path, errno, StreamOp::Delete);
}

int KadrixPak::run(const std::vector<std::string>& args) {
  const int code = runCommand(args);
  // Output that never arrived (a full disk, a closed pipe) is no success.
  out_.flush();
  if (!out_) {
    err_ << "kadrix-pak: " << Messages::kPakStdoutFailed << "\n";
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
      if (f.code == kUsage) err_ << Messages::kPakHelpHint << "\n";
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
    err_ << "kadrix-pak: " << Messages::format(Messages::kPakInputOutput, {e.what()}) << "\n";
    return kInputOutput;
  }
}

int KadrixPak::dispatch(const std::vector<std::string>& args) {
  if (args.empty()) usage(Messages::kPakNoCommand);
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
  if (o.command == "thumbnail") return thumbnail(o);
  usage(Messages::format(Messages::kPakUnknownCommand, {o.command}));
}

KadrixPak::Options KadrixPak::parse(const std::vector<std::string>& args) {
  Options o;
  o.command = args[0];
  // getopt_long reads an argv whose first word is the program's: the command
  // stands there. It may reorder the words (options and names mixed), so it
  // is given copies; "--" ends the options, and GNU's forms hold:
  // "--password-file=PLIK", "--password-file PLIK", unambiguous abbreviations.
  std::vector<std::string> words(args);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  enum : int { kCompress = 0x100, kStrong, kTsv, kPasswordFile, kPassword, kHelp = 'h' };
  static const option kLong[] = {
      {"compress", no_argument, nullptr, kCompress},
      {"strong", no_argument, nullptr, kStrong},
      {"tsv", no_argument, nullptr, kTsv},
      {"password-file", required_argument, nullptr, kPasswordFile},
      // Only to refuse a password typed into the command line, in any form.
      {"password", optional_argument, nullptr, kPassword},
      {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0},
  };
  // The messages are the table's, not getopt's; optind 0 starts afresh.
  opterr = 0;
  optind = 0;
  const int argc = static_cast<int>(args.size());
  const auto offending = [&] {
    // The word getopt stopped at, without an "=value" (a password, maybe).
    const std::string word = argv[static_cast<size_t>(optind - 1)];
    if (optopt != 0 && optopt < 0x100 && word.rfind("--", 0) != 0) return std::string("-") + char(optopt);
    return word.substr(0, word.find('='));
  };
  for (int c; (c = getopt_long(argc, argv.data(), ":h", kLong, nullptr)) != -1;) {
    switch (c) {
      case kHelp:
        o.command = "--help";
        return o;
      case kCompress:
      case kStrong:
        if (o.command != "create")
          usage(Messages::format(Messages::kPakUnknownOption, {offending(), o.command}));
        (c == kCompress ? o.compress : o.strong) = true;
        break;
      case kTsv:
        if (o.command != "list")
          usage(Messages::format(Messages::kPakUnknownOption, {offending(), o.command}));
        o.tsv = true;
        break;
      case kPasswordFile:
        o.hasPasswordFile = true;
        o.passwordFile = optarg;
        break;
      case kPassword:
        usage(Messages::kPakNoPasswordOnCommandLine);
      case ':':
        usage(Messages::kPakPasswordFileNeedsName);  // the only option that takes a value
      default:
        usage(Messages::format(Messages::kPakUnknownOption, {offending(), o.command}));
    }
  }
  for (int i = optind; i < argc; ++i) o.positional.emplace_back(argv[static_cast<size_t>(i)]);
  return o;
}

void KadrixPak::printHelp() { out_ << Messages::format(Messages::kPakHelp, {KADRIX_VERSION}); }

SecretBytes KadrixPak::passwordFromFile(const Options& o) {
  if (!o.hasPasswordFile) return {};
  // Read through the system's calls, so that any file name opens and a file
  // the system will not give out is reported with the system's reason.
  FileStream file(o.passwordFile, FileStream::Mode::Read);
  constexpr int64_t kLongestLine = 64 * 1024;
  std::string bytes(static_cast<size_t>(std::min(file.size(), kLongestLine)), '\0');
  file.readBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  const SecretBytes read(std::move(bytes));
  std::string_view line = read.view().substr(0, read.view().find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  SecretBytes password{std::string(line)};
  if (password.empty()) usage(Messages::format(Messages::kPakPasswordFileEmpty, {o.passwordFile}));
  return password;
}

std::function<SecretBytes(TQuavStreams::KeyMode)> KadrixPak::keyAsker(const Options& o,
                                                                      const std::string& path,
                                                                      const SecretBytes& filePassword) {
  return [&o, &path, &filePassword](TQuavStreams::KeyMode mode) {
    if (o.hasPasswordFile) return passwordKey(filePassword.view(), mode);
    const SecretBytes typed(TerminalPassword::ask(Messages::format(Messages::kPakPasswordPrompt, {path})));
    return passwordKey(typed.view(), mode);
  };
}

KadrixPak::Mode KadrixPak::loadPackage(const Options& o, const std::string& path, PackageStore& store) {
  const SecretBytes filePassword = passwordFromFile(o);
  const auto askKey = keyAsker(o, path, filePassword);
  TQuavStreams container;
  container.SetOnAskForKey([&](TQuavStreams& sender) { return askKey(sender.KeyAskedFor()); });
  const PackageFile::OpenResult opened = PackageFile::tryOpen(container, qpath(path), store);
  // Cancelled cannot happen: nothing here stops an open.
  if (opened.outcome != PackageFile::OpenResult::Outcome::Opened)
    damaged(PackageFile::openFailure(qpath(path), opened));
  return {container.Compressed(), container.Encrypted(), container.Sealed()};
}

void KadrixPak::printMode(const Mode& mode) {
  const char* protection = mode.sealed      ? Messages::kModeSealed
                           : mode.encrypted ? Messages::kModeCompatible
                                            : Messages::kModePlain;
  out_ << Messages::format(Messages::kPakModeLine,
                           {protection, mode.compressed ? Messages::kModeCompressed : ""})
       << "\n";
}

int KadrixPak::create(const Options& o) {
  if (o.positional.size() < 2) usage(Messages::kPakCreateNeeds);
  const std::string& outPath = o.positional[0];
  // Every picture is checked for its format before any work is done.
  for (size_t i = 1; i < o.positional.size(); ++i) {
    if (PictureKind(pictureExtension(qpath(o.positional[i]))) < 0) {
      usage(o.positional[i] + ": " + kUnsupportedPictureText);
    }
  }
  if (o.strong && !o.hasPasswordFile) usage(Messages::kPakStrongNeedsFile);
  checkCreateOutput(outPath, std::vector<std::string>(o.positional.begin() + 1, o.positional.end()));
  const SecretBytes password = passwordFromFile(o);
  SecretBytes key;
  if (o.strong) {
    key = passwordKey(password.view(), TQuavStreams::KeyMode::Sealed);
  } else if (o.hasPasswordFile) {
    QString text = QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size()));
    const CompatiblePasswordFault fault = CheckCompatiblePassword(text);
    text.fill(QChar(0));
    if (fault != CompatiblePasswordFault::None) usage(utf8(CompatiblePasswordMessage(fault)));
    key = passwordKey(password.view(), TQuavStreams::KeyMode::Encrypted);
  }

  // Each picture is read as a store adds it (Ajouter): what it raises is said
  // the same way whichever way the package is written.
  const auto eachPicture = [&](const std::function<void(const QString&)>& add) {
    for (size_t i = 1; i < o.positional.size(); ++i) {
      const std::string& picture = o.positional[i];
      try {
        add(qpath(picture));
      } catch (const EStreamError& e) {
        inputOutput(e.what());
      } catch (const Exception& e) {
        inputOutput(Messages::format(Messages::kPakPictureUnreadable, {picture, e.what()}));
      }
    }
  };

  if (!o.compress && !o.hasPasswordFile) {
    // A plain package is written as its pictures are read, never held whole.
    PackageFile::PlainWriter writer(qpath(outPath), static_cast<int32_t>(o.positional.size() - 1));
    eachPicture([&](const QString& picture) { writer.add(picture); });
    writer.commit();
    return kOk;
  }

  PackageStore store;
  store.newPackage(NomPaquet(fileNamePart(qpath(outPath))));
  eachPicture([&](const QString& picture) { store.Ajouter(picture); });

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
  if (o.positional.size() != 1) usage(Messages::format(Messages::kPakNeedsOnePackage, {"list"}));
  PackageStore store;
  const Mode mode = loadPackage(o, o.positional[0], store);
  if (!o.tsv) {
    printMode(mode);
    out_ << Messages::kPakListHeader << "\n";
  }
  TerminalProgress progress(err_, store.count());
  // A name is made fit to print once for records in a row that share it
  // (empty ones, most often).
  std::optional<std::array<uint8_t, 12>> lastName;
  std::string shown, line;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    progress.at(i);
    ++i;
    if (lastName != r.Name) {
      const QString name = printable(r.nameText());
      shown = utf8(o.tsv ? name : name.leftJustified(11));
      lastName = r.Name;
    }
    if (o.tsv) {
      // The row made whole, then written once.
      line.clear();
      const auto number = [&](int64_t v) {
        char digits[24];
        line.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
      };
      number(i);
      (line += '\t') += shown;
      (line += '\t') += KindExtension(r.Kind);
      for (const int32_t v : {r.Width, r.Height, r.Size, r.Offset}) {
        line += '\t';
        number(v);
      }
      line += '\n';
      out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
      out_ << std::setw(4) << i << "  " << shown << "  " << std::left << std::setw(4) << KindExtension(r.Kind)
           << std::right << std::setw(11) << r.Width << std::setw(10) << r.Height << std::setw(13) << r.Size
           << std::setw(14) << r.Offset << '\n';
    }
  }
  progress.done();
  return kOk;
}

int KadrixPak::extract(const Options& o) {
  if (o.positional.size() != 2) usage(Messages::format(Messages::kPakNeedsPackageAndFolder, {"extract"}));
  const std::string& dir = o.positional[1];
  PackageStore store;
  const Mode mode = loadPackage(o, o.positional[0], store);
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  struct stat folder {};
  if (failed || ::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    throw EWriteError(dir, failed ? failed.value() : ENOTDIR, StreamOp::CreateFolder);
  }

  printMode(mode);
  // A picture is written only when it decodes without an error or a warning
  // (as verify and salvage judge it), so a damaged one never reaches the
  // folder and no package makes extract write more than its sound pictures'
  // decoded size. Records in a row sharing their bytes (empty ones, most
  // often) are judged once.
  std::optional<std::pair<int64_t, int64_t>> lastRange;
  std::string lastProblem;
  const auto problemOf = [&](const TImageRecord& r) -> const std::string& {
    const std::pair<int64_t, int64_t> range{r.Offset, r.Size};
    if (lastRange != range) {
      lastProblem = pictureProblem(store, r);
      lastRange = range;
    }
    return lastProblem;
  };
  TerminalProgress progress(err_, store.count());
  LineBuffer faults(err_, progress);
  int bad = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    progress.at(i);
    ++i;
    // Only the number, the cleaned name and a fixed extension make the file
    // name, so nothing from the package can lead outside dir.
    const QString fileName = pictureFileName(i, r.nameText(), r.Kind);
    std::string problem = problemOf(r);
    if (problem.empty()) {
      const std::string target = dir + "/" + localPath(fileName);
      replaceLink(target);
      try {
        store.writePictureInSourceFormat(r, qpath(target));  // written whole, then renamed into place
        out_ << utf8(fileName) << "\n";
      } catch (const EJpegError& e) {
        problem = e.what();
      }
    }
    if (!problem.empty()) {
      ++bad;
      faults.add("kadrix-pak: " +
                 Messages::format(Messages::kPakPictureNotWritten,
                                  {std::to_string(i), utf8(printable(r.nameText())), problem}));
    }
  }
  faults.flush();
  progress.done();
  if (bad > 0) damaged(Messages::format(Messages::kPakNotWrittenCount, {std::to_string(bad)}));
  return kOk;
}

int KadrixPak::verify(const Options& o) {
  if (o.positional.size() != 1) usage(Messages::format(Messages::kPakNeedsOnePackage, {"verify"}));
  PackageStore store;
  printMode(loadPackage(o, o.positional[0], store));
  // What decoding a record's bytes gave; records in a row sharing their
  // bytes (empty ones, most often) are decoded once.
  struct Decoded {
    std::pair<int64_t, int64_t> range{-1, -1};
    std::string error;
    int warningCode = 0;
    int warnings = 0;
    QSize size;
  } last;
  TerminalProgress progress(err_, store.count());
  LineBuffer faults(err_, progress);
  int bad = 0;
  int32_t i = 0;
  for (const TImageRecord& r : store.records()) {
    progress.at(i);
    ++i;
    if (last.range != std::pair<int64_t, int64_t>{r.Offset, r.Size}) {
      last = Decoded{};
      last.range = {r.Offset, r.Size};
      try {
        // Decoded a row at a time and nothing kept: a picture claiming a
        // huge size costs a row's memory, not the whole bitmap's.
        JpegImage jpeg;
        store.loadStoredJpeg(r, jpeg);
        last.size = jpeg.decodeAndDiscard();
        last.warnings = jpeg.lastDecodeWarnings();
        last.warningCode = jpeg.lastDecodeWarningCode();
      } catch (const EJpegError& e) {
        last.error = e.what();
      }
    }
    std::string problem = last.error;
    if (!problem.empty()) {
      // An error says it all.
    } else if (last.warnings > 0) {
      problem = Messages::format(Messages::kPakJpegWarning, {std::to_string(last.warningCode)});
    } else if (last.size.width() != r.Width || last.size.height() != r.Height) {
      problem = Messages::format(Messages::kPakSizeMismatch,
                                 {std::to_string(last.size.width()), std::to_string(last.size.height()),
                                  std::to_string(r.Width), std::to_string(r.Height)});
    }
    if (!problem.empty()) {
      ++bad;
      faults.add(Messages::format(Messages::kPakPictureFault,
                                  {std::to_string(i), utf8(printable(r.nameText())), problem}));
    }
  }
  faults.flush();
  progress.done();
  if (bad > 0)
    damaged(Messages::format(Messages::kPakDamagedOf, {std::to_string(bad), std::to_string(store.count())}));
  out_ << Messages::format(Messages::kPakAllGood, {std::to_string(store.count())}) << "\n";
  return kOk;
}

int KadrixPak::thumbnail(const Options& o) {
  if (o.positional.size() != 3) usage(Messages::kPakThumbnailNeeds);
  const std::string& sizeText = o.positional[2];
  int size = 0;
  const auto [end, fault] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (fault != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 ||
      size > PackageThumbnail::kMaxSize) {
    usage(Messages::format(Messages::kPakThumbnailSize,
                           {sizeText, std::to_string(PackageThumbnail::kMaxSize)}));
  }
  FileStream in(o.positional[0], FileStream::Mode::Read);
  const PackageThumbnail made = thumbnailOfPackage(in, size);
  using Outcome = PackageThumbnail::Outcome;
  switch (made.outcome) {
    case Outcome::Made:
      break;
    case Outcome::Protected:
      damaged(Messages::format(Messages::kPakThumbnailProtected, {o.positional[0]}));
    case Outcome::Empty:
      damaged(Messages::format(Messages::kPakThumbnailEmpty, {o.positional[0]}));
    case Outcome::TooLarge:
      damaged(Messages::format(Messages::kPakThumbnailTooLarge, {o.positional[0]}));
    case Outcome::Damaged:
      damaged(Messages::format(Messages::kPakThumbnailDamaged, {o.positional[0]}));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!made.image.save(&buffer, "PNG")) throw std::bad_alloc();
  AtomicFile out(o.positional[1]);
  const std::unique_ptr<FileStream> stream = out.stream();
  stream->write(png.constData(), png.size());
  stream->close();
  out.commit();
  return kOk;
}

}  // namespace kadrix
