// SPDX-License-Identifier: GPL-3.0-or-later
// kadrix-pak end to end: the built tool is run on packages and pictures made
// here, and its files, output and exit status are checked.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "KadrixPakPath.h"
#include "container/QuavStreamCol.h"
#include "container/SealedStream.h"
#include "platform/Endian.h"
#include "platform/MemoryStream.h"
#include "platform/Messages.h"
#include "store/TImageRecord.h"
#include "support/TestBytes.h"
#include "support/TestPictures.h"

namespace kadrix {
namespace {

using test::Rgb;

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the tool in its own session, so that it has no terminal to ask on;
// standard output goes to stdoutTo when given. inChild runs just before the
// tool starts (limits, signals); a tool still running after 30 s is killed.
Result runTool(const std::vector<std::string>& args, const std::string& scratch,
               const std::function<void()>& inChild = {}, const std::string& stdoutTo = {}) {
  const std::string outPath = stdoutTo.empty() ? scratch + "/.stdout" : stdoutTo,
                    errPath = scratch + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    alarm(30);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | (stdoutTo.empty() ? O_TRUNC : 0), 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (inChild) inChild();
    std::vector<char*> argv{const_cast<char*>(KADRIX_PAK_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KADRIX_PAK_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = stdoutTo.empty() ? slurp(outPath) : std::string();
  r.err = slurp(errPath);
  if (stdoutTo.empty()) unlink(outPath.c_str());
  unlink(errPath.c_str());
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

constexpr const char* kDamaged = "Złe hasło lub plik jest uszkodzony!";

class KadrixPakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
  }
  std::string path(const std::string& name) const { return root_ + "/" + name; }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::writeFile(path(name), bytes);
    return path(name);
  }
  Result run(const std::vector<std::string>& args, const std::function<void()>& inChild = {},
             const std::string& stdoutTo = {}) {
    return runTool(args, root_, inChild, stdoutTo);
  }

  // A package file holding a hand-made inner package.
  std::string package(const std::string& name, const std::vector<uint8_t>& inner) {
    TQuavStreams container;
    container.SetCompressed(false);
    MemoryStream stream(inner);
    container.AddStream(PayloadEntryName(), stream);
    container.SaveToFile(path(name));
    return path(name);
  }
  static std::string PayloadEntryName() { return "k#z5i3t"; }

  QTemporaryDir dir_;
  std::string root_;
};

std::vector<uint8_t> innerPackage(const std::vector<TImageRecord>& records,
                                  const std::vector<uint8_t>& data) {
  MemoryStream s;
  s.writeI32(static_cast<int32_t>(records.size()));
  for (const TImageRecord& r : records) {
    const auto b = r.encode();
    s.write(b.data(), TImageRecord::kSize);
  }
  s.writeI32(static_cast<int32_t>(data.size()));
  s.write(data.data(), static_cast<int64_t>(data.size()));
  return s.toVector();
}

// A small JPEG whose frame header claims width x height (the picture's data
// runs out long before).
[[maybe_unused]] std::vector<uint8_t> jpegClaiming(int width, int height) {
  auto jpeg = test::makeJpeg({});
  const uint8_t marker[] = {0xFF, 0xC0};
  const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(marker), std::end(marker));
  EXPECT_NE(sof, jpeg.end());
  if (sof == jpeg.end()) return jpeg;
  // Height and width, big-endian after the length and the precision.
  const size_t at = static_cast<size_t>(sof - jpeg.begin()) + 5;
  jpeg[at] = static_cast<uint8_t>(height >> 8), jpeg[at + 1] = static_cast<uint8_t>(height);
  jpeg[at + 2] = static_cast<uint8_t>(width >> 8), jpeg[at + 3] = static_cast<uint8_t>(width);
  return jpeg;
}

TImageRecord record(int32_t offset, int32_t size, int32_t kind, std::string_view name, int w = 8, int h = 8) {
  TImageRecord r;
  r.Offset = offset;
  r.Size = size;
  r.Kind = kind;
  r.Width = w;
  r.Height = h;
  r.setNameBytes(name);
  return r;
}

TEST_F(KadrixPakTest, CreateListExtractVerifyPlainCompressedAndEncrypted) {
  test::JpegSpec baseline;
  baseline.width = 64;
  baseline.height = 48;
  baseline.pixel = [](int x, int y) { return Rgb{uint8_t(x * 4), uint8_t(y * 5), 70}; };
  test::JpegSpec progressive = baseline;
  progressive.progressive = true;
  progressive.width = 30;
  const auto jpeg1 = test::makeJpeg(baseline);
  const auto jpeg2 = test::makeJpeg(progressive);
  const std::string p1 = write("plaża.jpg", jpeg1);
  const std::string p2 = write("wakacje_nad_morzem.JPE", jpeg2);
  const std::string p3 = write("skan.bmp", test::makeBmp24(20, 10, [](int x, int) {
                                 return Rgb{uint8_t(x * 12), 40, 200};
                               }));
  write("haslo.txt", {'t', 'a', 'j', 'n', 'e', '\r', '\n', 'x'});
  write("zle.txt", {'i', 'n', 'n', 'e', '\n'});

  struct Variant {
    const char* name;
    std::vector<std::string> options;
    uint8_t flag0, flag1;
  };
  const std::string pw = path("haslo.txt");
  const Variant variants[] = {
      {"plain", {}, 0x20, 0x20},
      {"compressed", {"--compress"}, 0x26, 0x20},
      {"encrypted", {"--password-file", pw}, 0x20, 0x2A},
      {"compressed and encrypted", {"--compress", "--password-file", pw}, 0x26, 0x2A},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::string pak = path(std::string(v.name) + ".pak");
    std::vector<std::string> args{"create", pak};
    args.insert(args.end(), v.options.begin(), v.options.end());
    args.insert(args.end(), {p1, p2, p3});
    Result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto file = test::readFile(pak);
    ASSERT_GT(file.size(), 2u);
    EXPECT_EQ(file[0], v.flag0);
    EXPECT_EQ(file[1], v.flag1);
    const bool encrypted = v.flag1 == 0x2A;
    std::vector<std::string> key;
    if (encrypted) key = {"--password-file", pw};

    std::vector<std::string> listArgs{"list", pak, "--tsv"};
    listArgs.insert(listArgs.end(), key.begin(), key.end());
    r = run(listArgs);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::string> want[] = {
        {"1", "plaża", ".jpg", "64", "48", std::to_string(jpeg1.size()), "0"},
        {"2", "wakacje_nad", ".jpg", "30", "48", std::to_string(jpeg2.size()), std::to_string(jpeg1.size())},
    };
    EXPECT_EQ(fields(rows[0]), want[0]);
    EXPECT_EQ(fields(rows[1]), want[1]);
    const auto third = fields(rows[2]);
    ASSERT_EQ(third.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(third.begin(), third.begin() + 5),
              (std::vector<std::string>{"3", "skan", ".bmp", "20", "10"}));
    EXPECT_EQ(third[6], std::to_string(jpeg1.size() + jpeg2.size()));

    const std::string out = path(std::string(v.name) + "-out");
    std::vector<std::string> extractArgs{"extract", pak, out};
    extractArgs.insert(extractArgs.end(), key.begin(), key.end());
    r = run(extractArgs);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::readFile(out + "/001-plaża.jpg"), jpeg1);
    EXPECT_EQ(test::readFile(out + "/002-wakacje_nad.jpg"), jpeg2);
    QImage bmp;
    ASSERT_TRUE(bmp.load(QString::fromStdString(out + "/003-skan.bmp"), "bmp"));
    EXPECT_EQ(bmp.size(), QSize(20, 10));
    EXPECT_NEAR(bmp.pixelColor(10, 5).red(), 120, 8);

    std::vector<std::string> verifyArgs{"verify", pak};
    verifyArgs.insert(verifyArgs.end(), key.begin(), key.end());
    r = run(verifyArgs);
    EXPECT_EQ(r.code, 0) << r.err;

    if (encrypted) {
      r = run({"list", pak, "--password-file", path("zle.txt")});
      EXPECT_EQ(r.code, 2);
      EXPECT_NE(r.err.find(kDamaged), std::string::npos) << r.err;
      r = run({"list", pak});  // no terminal to ask on
      EXPECT_EQ(r.code, 1) << r.err;
    }
  }
}

TEST_F(KadrixPakTest, StrongModeCreatesSealedPackagesThatEveryCommandReads) {
  const auto jpeg = test::makeJpeg({});
  const std::string picture = write("plaza.jpg", jpeg);
  // Neither Windows-1250 nor short: the sealed mode takes it whole.
  const std::string password = "пароль, 密码 i " + std::string(80, 'x');
  std::vector<uint8_t> line(password.begin(), password.end());
  line.push_back('\n');
  const std::string pw = write("silne.txt", line);
  write("zle.txt", {'p', 'a', 'r', 'o', 'l', '\n'});

  // Made by the tool at the program's own cost.
  const std::string pak = path("silny.pak");
  Result r = run({"create", pak, "--strong", "--password-file", pw, "--compress", picture});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto file = test::readFile(pak);
  ASSERT_GT(file.size(), 51u);
  EXPECT_EQ(file[0], 0x26);
  EXPECT_EQ(file[1], SealedStream::kSealedFlag);
  EXPECT_EQ(file[3] | file[4] << 8, static_cast<int>(SealCost::Default().opsLimit));
  EXPECT_EQ(file[7] | file[8] << 8 | file[9] << 16, static_cast<int>(SealCost::Default().memLimitKiB));

  r = run({"list", pak, "--password-file", pw});
  ASSERT_EQ(r.code, 0) << r.err;
  auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "Pakiet: silnie utajniony, skompresowany");

  // The other commands on a package sealed here at the lowest cost, to keep
  // the test quick; the tool reads the cost from the file.
  TQuavStreams c;
  c.SetCompressed(false);
  c.SetSealed(true);
  c.SetSealingCost(SealCost::Lowest());
  c.SetKey(password);
  MemoryStream inner(innerPackage({record(0, int32_t(jpeg.size()), 1, "plaza", 16, 16)}, jpeg));
  c.AddStream(PayloadEntryName(), inner);
  const std::string cheap = path("tani.pak");
  c.SaveToFile(cheap);

  r = run({"list", cheap, "--tsv", "--password-file", pw});
  ASSERT_EQ(r.code, 0) << r.err;
  rows = lines(r.out);
  ASSERT_EQ(rows.size(), 1u);  // --tsv: the rows alone
  EXPECT_EQ(fields(rows[0]).size(), 7u);
  r = run({"extract", cheap, path("out"), "--password-file", pw});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines(r.out).at(0), "Pakiet: silnie utajniony");
  EXPECT_EQ(test::readFile(path("out/001-plaza.jpg")), jpeg);
  r = run({"verify", cheap, "--password-file", pw});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines(r.out).at(0), "Pakiet: silnie utajniony");
  for (const char* command : {"list", "verify"}) {
    r = run({command, cheap, "--password-file", path("zle.txt")});
    EXPECT_EQ(r.code, 2) << command;
    EXPECT_EQ(lines(r.err).at(0), kDamaged) << command;
  }
}

TEST_F(KadrixPakTest, CompatibleModeRefusesPasswordsItWouldWeaken) {
  const std::string picture = write("plaza.jpg", test::makeJpeg({}));
  auto passwordFile = [&](const std::string& name, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back('\n');
    return write(name, bytes);
  };
  const struct {
    const char* what;
    std::string password;
    int code;
  } cases[] = {
      {"Cyrillic", "пароль", 1},
      {"CJK", "密码123", 1},
      {"73 characters", std::string(73, 'a'), 1},
      {"256 characters (wraps to none)", std::string(256, 'a'), 1},
      {"72 Polish characters", "zażółć gęślą jaźń " + std::string(54, 'z'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pak = path("z.pak");
    QFile::remove(QString::fromStdString(pak));
    const Result r = run({"create", pak, "--password-file", passwordFile("p.txt", c.password), picture});
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code != 0) {
      EXPECT_NE(r.err.find("silnie utajniony"), std::string::npos) << r.err;
      EXPECT_FALSE(QFile::exists(QString::fromStdString(pak)));
    }
  }
  const Result r = run({"create", path("y.pak"), "--strong", picture});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--password-file"), std::string::npos) << r.err;
}

// Appends what the terminal shows to screen until the tool ends, nothing
// comes for 10 s, or done() says enough (called after each read).
void readTerminal(int terminal, std::string& screen, const std::function<bool()>& done) {
  for (;;) {
    pollfd p{terminal, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return;
    char buf[256];
    const ssize_t n = read(terminal, buf, sizeof buf);
    if (n <= 0) return;
    screen.append(buf, static_cast<size_t>(n));
    if (done()) return;
  }
}

TEST_F(KadrixPakTest, AsksForThePasswordOnTheTerminalWithoutEcho) {
  write("haslo.txt", {'t', 'a', 'j', 'n', 'e', '\n'});
  const std::string picture = write("plaza.jpg", test::makeJpeg({}));
  const std::string pak = path("tajny.pak");
  ASSERT_EQ(run({"create", pak, "--password-file", path("haslo.txt"), picture}).code, 0);

  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(KADRIX_PAK_PATH, KADRIX_PAK_PATH, "list", pak.c_str(), "--tsv", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Everything the terminal shows, until the tool ends.
  std::string screen;
  bool answered = false;
  readTerminal(terminal, screen, [&] {
    if (!answered && screen.find("Hasło") != std::string::npos) {
      answered = ::write(terminal, "tajne\n", 6) == 6;
    }
    return false;
  });
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  EXPECT_TRUE(answered) << screen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  EXPECT_NE(screen.find("1\tplaza\t.jpg"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("tajne"), std::string::npos) << screen;  // never echoed
}

// A long run through millions of records tells its progress on a terminal,
// on standard error, and nowhere else.
TEST_F(KadrixPakTest, LongRunsShowProgressOnATerminalOnly) {
  constexpr int32_t kCount = 4 << 20;  // empty records: 128 MiB
  std::vector<uint8_t> inner(static_cast<size_t>(8 + int64_t{kCount} * TImageRecord::kSize));
  storeI32_le(inner.data(), kCount);
  const std::string pak = package("wiele.pak", inner);
  inner = {};

  const Result piped = run({"list", pak, "--tsv"}, {}, "/dev/null");
  EXPECT_EQ(piped.code, 0);
  EXPECT_EQ(piped.err, "");

  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    execl(KADRIX_PAK_PATH, KADRIX_PAK_PATH, "list", pak.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  readTerminal(terminal, screen, [] { return false; });
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  EXPECT_NE(screen.find("\rObrazy: "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" z 4194304"), std::string::npos) << screen;
  EXPECT_TRUE(screen.ends_with("\r\033[K")) << screen;  // the line cleared at the end
}

// File names are bytes: a picture and a folder whose names are not valid
// UTF-8 (written on an old Latin-2 disk) are read and written as they are.
TEST_F(KadrixPakTest, NamesThatAreNotUtf8AreTakenAsBytes) {
  ASSERT_EQ(::mkdir(path("stary \xb3").c_str(), 0700), 0);
  const auto jpeg = test::makeJpeg({});
  const std::string picture = write("stary \xb3/\xb3\x61\x64ny.jpg", jpeg);
  const std::string pak = path("stary \xb3/album \xb3.pak");
  Result r = run({"create", pak, picture});
  ASSERT_EQ(r.code, 0) << r.err;
  r = run({"list", pak, "--tsv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\t?adny\t.jpg"), std::string::npos) << r.out;  // the odd byte shows as "?"
  r = run({"extract", pak, path("wynik \xb3")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::readFile(path("wynik \xb3/001-_adny.jpg")), jpeg);
}

// The file managers' thumbnail: the first picture of a plain or compressed
// package, upright and fitting the size; none for a protected package (and
// no password asked), an empty one, a hostile one or a damaged one.
TEST_F(KadrixPakTest, ThumbnailOfTheFirstPicture) {
  test::JpegSpec wide;
  wide.width = 400;
  wide.height = 100;
  wide.pixel = [](int x, int) { return x < 200 ? test::Rgb{250, 0, 0} : test::Rgb{0, 0, 250}; };
  const std::string first = write("pierwszy.jpg", test::makeJpeg(wide));
  const std::string second = write("drugi.jpg", test::makeJpeg({}));
  const std::string pw = write("haslo.txt", {'l', 'a', 't', 'o', '\n'});
  ASSERT_EQ(run({"create", path("jawny.pak"), first, second}).code, 0);
  ASSERT_EQ(run({"create", path("skompresowany.pak"), "--compress", first, second}).code, 0);
  ASSERT_EQ(run({"create", path("tajny.pak"), "--password-file", pw, first}).code, 0);
  ASSERT_EQ(run({"create", path("silny.pak"), "--strong", "--password-file", pw, first}).code, 0);
  // A picture whose header claims 60000 x 60000 pixels, and one cut short.
  std::vector<uint8_t> huge = test::makeJpeg({});
  for (size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
      break;
    }
  }
  package("wielki.pak", innerPackage({record(0, int32_t(huge.size()), 1, "wielki")}, huge));
  const auto jpeg = test::makeJpeg({});
  package("uciety.pak",
          innerPackage({record(0, int32_t(jpeg.size()), 1, "a")}, {jpeg.begin(), jpeg.begin() + 20}));
  package("pusty.pak", innerPackage({}, {}));
  write("tekst.pak", test::textBytes(300));

  struct Case {
    const char* file;
    int code;
    const char* inErr;
  };
  const Case cases[] = {
      {"jawny.pak", 0, ""},
      {"skompresowany.pak", 0, ""},
      {"tajny.pak", 2, "zaszyfrowany"},
      {"silny.pak", 2, "zaszyfrowany"},
      {"wielki.pak", 2, "za duży"},
      {"uciety.pak", 2, "uszkodzony"},
      {"pusty.pak", 2, "nie zawiera obrazów"},
      {"tekst.pak", 2, "nie jest pakietem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string png = path(std::string(c.file) + ".png");
    // No terminal to ask on: a question would fail the case.
    const Result r = run({"thumbnail", path(c.file), png, "128"});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    const QImage made(QString::fromStdString(png));
    EXPECT_EQ(made.isNull(), c.code != 0);
    if (c.code == 0) {
      // The first picture, fitted: 128 x 32, red on the left, blue on the right.
      EXPECT_EQ(made.size(), QSize(128, 32));
      EXPECT_GT(qRed(made.pixel(10, 16)), 200);
      EXPECT_GT(qBlue(made.pixel(118, 16)), 200);
    }
  }
  EXPECT_EQ(run({"thumbnail", path("jawny.pak"), path("x.png"), "0"}).code, 1);
  EXPECT_EQ(run({"thumbnail", path("jawny.pak"), path("x.png"), "12a"}).code, 1);
}

// A signal at the password prompt ends the tool as it would have, with the
// terminal's echo back on: the shell may not restore it.
TEST_F(KadrixPakTest, SignalAtThePasswordPromptRestoresTheEcho) {
  write("haslo.txt", {'t', 'a', 'j', 'n', 'e', '\n'});
  const std::string picture = write("plaza.jpg", test::makeJpeg({}));
  const std::string pak = path("tajny.pak");
  ASSERT_EQ(run({"create", pak, "--password-file", path("haslo.txt"), picture}).code, 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(KADRIX_PAK_PATH, KADRIX_PAK_PATH, "list", pak.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The terminal as the tool's side sees it, kept open past its end.
    const int tty = ::open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    std::string screen;
    readTerminal(terminal, screen, [&] { return screen.find("Hasło") != std::string::npos; });
    ASSERT_NE(screen.find("Hasło"), std::string::npos) << screen;
    termios during{};
    ASSERT_EQ(tcgetattr(tty, &during), 0);
    EXPECT_EQ(during.c_lflag & ECHO, 0u);  // asking: no echo
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    termios after{};
    ASSERT_EQ(tcgetattr(tty, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    ::close(tty);
    ::close(terminal);
  }
}

TEST_F(KadrixPakTest, HumanListingHasAHeaderAndCleansNames) {
  const auto jpeg = test::makeJpeg({});
  const std::string pak =
      package("n.pak", innerPackage({record(0, int32_t(jpeg.size()), 7, "a\x1b[2Jb\tc", 16, 16)}, jpeg));
  Result r = run({"list", pak});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "Pakiet: jawny");
  EXPECT_NE(rows[1].find("Nazwa"), std::string::npos);
  EXPECT_EQ(rows[2].find('\x1b'), std::string::npos);
  EXPECT_NE(rows[2].find("a?[2Jb?c"), std::string::npos);
  EXPECT_NE(rows[2].find(" ? "), std::string::npos);  // an unknown kind shows as "?"
  r = run({"list", pak, "--tsv"});
  EXPECT_EQ(fields(lines(r.out)[0]).size(), 7u);
}

TEST_F(KadrixPakTest, HostilePackagesAreRefused) {
  const auto jpeg = test::makeJpeg({});
  const int32_t n = static_cast<int32_t>(jpeg.size());
  TImageRecord longName = record(0, n, 1, "x");
  longName.Name[0] = 40;
  auto cut = test::readFile(package("whole.pak", innerPackage({record(0, n, 1, "a")}, jpeg)));
  cut.resize(cut.size() - 10);
  // A compressed package: two flag bytes, the stated size, the body.
  const auto packed = [&] {
    TQuavStreams c;
    c.SetCompressed(true);
    MemoryStream s(innerPackage({record(0, n, 1, "a")}, jpeg));
    c.AddStream(PayloadEntryName(), s);
    c.SaveToFile(path("packed.pak"));
    return test::readFile(path("packed.pak"));
  }();
  // Cut in the middle of its body: the entries and the name still decode.
  auto packedCut = packed;
  packedCut.resize(2 + 4 + (packed.size() - 6) / 2);
  // Its size raised by 64 KiB: the body runs out long before.
  auto packedRaised = packed;
  packedRaised[4] = static_cast<uint8_t>(packedRaised[4] + 1);
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"range past the data", package("r.pak", innerPackage({record(0, n + 1, 1, "a")}, jpeg))},
      {"negative offset", package("o.pak", innerPackage({record(-4, 4, 1, "a")}, jpeg))},
      {"long name", package("l.pak", innerPackage({longName}, jpeg))},
      {"negative count", package("c.pak", {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0})},
      {"no payload entry",
       [&] {
         TQuavStreams c;
         c.SetCompressed(false);
         MemoryStream s(jpeg);
         c.AddStream("inne", s);
         c.SaveToFile(path("e.pak"));
         return path("e.pak");
       }()},
      {"not a package", write("tekst.pak", test::textBytes(300))},
      {"cut short", write("cut.pak", cut)},
      {"compressed, cut short", write("packed-cut.pak", packedCut)},
      {"compressed, size raised", write("packed-raised.pak", packedRaised)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* command : {"list", "verify", "extract"}) {
      std::vector<std::string> args{command, c.file};
      if (std::string(command) == "extract") args.push_back(path("nic"));
      const Result r = run(args);
      EXPECT_EQ(r.code, 2) << command << ": " << r.err;
      EXPECT_EQ(lines(r.err).at(0), kDamaged);
      EXPECT_NE(r.err.find(c.file), std::string::npos)
          << command << ": " << r.err;  // the damage names the file
    }
    EXPECT_FALSE(QDir(QString::fromStdString(path("nic"))).exists());
  }
}

TEST_F(KadrixPakTest, ExtractNeverWritesOutsideItsFolder) {
  const auto jpeg = test::makeJpeg({});
  const int32_t n = static_cast<int32_t>(jpeg.size());
  const std::string pak =
      package("h.pak", innerPackage({record(0, n, 1, "../../evil", 16, 16), record(0, n, 1, "/etc/x", 16, 16),
                                     record(0, n, 1, "..", 16, 16), record(0, n, 1, "a\nb:c*?", 16, 16)},
                                    jpeg));
  const std::string out = path("sub/out");
  const Result r = run({"extract", pak, out});
  ASSERT_EQ(r.code, 0) << r.err;
  const QStringList written = QDir(QString::fromStdString(out)).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(written, (QStringList{"001-.._.._evil.jpg", "002-_etc_x.jpg", "003-...jpg", "004-a_b_c__.jpg"}));
  EXPECT_EQ(QDir(QString::fromStdString(path("sub"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"out"});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(root_ + "/evil.jpg")));
}

TEST_F(KadrixPakTest, VerifyNamesBadPictures) {
  test::JpegSpec recipe;
  recipe.width = recipe.height = 64;
  recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 3), uint8_t(y * 3), uint8_t(x ^ y)}; };
  const auto good = test::makeJpeg(recipe);
  std::vector<uint8_t> data = good;
  const int32_t g = static_cast<int32_t>(good.size());
  const auto junk = test::textBytes(200);
  data.insert(data.end(), junk.begin(), junk.end());
  data.insert(data.end(), good.begin(), good.begin() + g / 2);  // cut in the middle of its scan
  const std::string pak = package(
      "v.pak", innerPackage({record(0, g, 1, "dobry", 64, 64), record(g, 200, 1, "smieci", 64, 64),
                             record(g + 200, g / 2, 1, "uciety", 64, 64), record(0, g, 1, "wymiary", 65, 64)},
                            data));
  const Result r = run({"verify", pak});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.find("dobry"), std::string::npos) << r.err;
  for (const char* name : {"smieci", "uciety", "wymiary"})
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kDamaged), std::string::npos);
}

// Nothing the user gives is destroyed, and no failure ends with exit 0.
TEST_F(KadrixPakTest, NeverDestroysAnInputNorReportsFailureAsSuccess) {
  const auto jpegBytes = test::makeJpeg({});
  ASSERT_GT(jpegBytes.size(), 300u);  // larger than the file size limit below
  const std::string a = write("a.jpg", jpegBytes);
  const std::string b = write("b.jpg", jpegBytes);
  const std::string notes = write("notatki.pak", test::textBytes(50));
  const std::string pak =
      package("dobry.pak", innerPackage({record(0, int32_t(jpegBytes.size()), 1, "a")}, jpegBytes));
  const std::string fifo = path("kolejka.pak");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string inErr;
  };
  const Case cases[] = {
      {"output is the first input", {"create", a, a, b}, 1, a},
      {"output is a later input", {"create", b, a, b}, 1, b},
      {"output is an input by another path", {"create", path("./a.jpg"), a}, 1, "a.jpg"},
      {"output is an existing file that is no package", {"create", notes, a}, 1, notes},
      {"output is no regular file", {"create", fifo, a}, 1, fifo},
      {"a FIFO as the package is refused at once", {"list", fifo}, 3, fifo},
      {"a folder as the package", {"verify", root_}, 3, root_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::readFile(a), jpegBytes);
  EXPECT_EQ(test::readFile(b), jpegBytes);
  EXPECT_EQ(test::readFile(notes), test::textBytes(50));

  // An existing package is replaced.
  EXPECT_EQ(run({"create", pak, a, b}).code, 0);
  EXPECT_EQ(lines(run({"list", pak, "--tsv"}).out).size(), 2u);

  // Output that cannot be written is a failure.
  const Result full = run({"list", pak}, {}, "/dev/full");
  EXPECT_EQ(full.code, 3) << full.err;
  EXPECT_NE(full.err.find("standardowe wyjście"), std::string::npos) << full.err;

  // A write that fails midway names the file the user asked for, never the
  // file it was being written into.
  const Result cut = run({"extract", pak, path("wynik")}, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{300, 300};
    ::setrlimit(RLIMIT_FSIZE, &small);
  });
  EXPECT_EQ(cut.code, 3) << cut.err;
  EXPECT_NE(cut.err.find(path("wynik") + "/001-a.jpg"), std::string::npos) << cut.err;
  EXPECT_EQ(cut.err.find("/proc/"), std::string::npos) << cut.err;
  EXPECT_EQ(cut.err.find("/.001-a.jpg"), std::string::npos) << cut.err;
  EXPECT_EQ(QDir(QString::fromStdString(path("wynik"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// create replaces a package of any mode, and no other file, whatever its
// first two bytes: a note or a list beginning with the flags of a package.
TEST_F(KadrixPakTest, CreateReplacesPackagesOfEveryModeAndNothingElse) {
  const std::string picture = write("a.jpg", test::makeJpeg({}));
  const std::string pw = write("haslo.txt", {'l', 'a', 't', 'o', '2', '0', '2', '6', '\n'});
  // Text after every pair of flags a writer writes, at lengths that are and
  // are not whole cipher blocks, in UTF-8 and in Windows-1250.
  const std::string polish = "zażółć gęślą jaźń, lista zakupów\n- jabłka\n";
  const std::string cp1250 = "za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\n";
  int n = 0;
  for (const char* flags : {"  ", " *", " S", "& ", "&*", "&S"}) {
    for (const std::string& text : {std::string("notatka"), std::string(23, 'x') + "\n", polish, cp1250,
                                    std::string(4094, '-') + "\r\n"}) {
      SCOPED_TRACE(std::string("flags \"") + flags + "\", " + std::to_string(text.size() + 2) + " bytes");
      const std::string body = flags + text;
      const std::string notes = write("notatki" + std::to_string(++n) + ".pak", {body.begin(), body.end()});
      const Result r = run({"create", notes, picture});
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_NE(r.err.find("nie jest pakietem"), std::string::npos) << r.err;
      EXPECT_EQ(test::readFile(notes), std::vector<uint8_t>(body.begin(), body.end()));
    }
  }

  // A package of every mode is replaced by a plain one; the sealed one is
  // made here at the lowest cost, to keep the test quick.
  struct Mode {
    const char* what;
    std::vector<std::string> options;
  };
  const Mode modes[] = {
      {"plain", {}},
      {"compressed", {"--compress"}},
      {"encrypted", {"--password-file", pw}},
      {"compressed and encrypted", {"--compress", "--password-file", pw}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.what);
    const std::string pak = path("stary.pak");
    QFile::remove(QString::fromStdString(pak));
    std::vector<std::string> args{"create", pak};
    args.insert(args.end(), m.options.begin(), m.options.end());
    args.push_back(picture);
    ASSERT_EQ(run(args).code, 0);
    const Result r = run({"create", pak, picture, picture});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(run({"list", pak, "--tsv"}).out).size(), 2u);
  }
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "sealed and compressed" : "sealed");
    TQuavStreams c;
    c.SetCompressed(compressed);
    c.SetSealed(true);
    c.SetSealingCost(SealCost::Lowest());
    c.SetKey(std::string("lato2026"));
    MemoryStream inner(innerPackage({}, {}));
    c.AddStream(PayloadEntryName(), inner);
    const std::string sealed = path("silny.pak");
    c.SaveToFile(sealed);
    const Result r = run({"create", sealed, picture});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(run({"list", sealed, "--tsv"}).out).size(), 1u);
  }
}

// A small JPEG whose header claims a large picture: verify goes through it a
// row at a time, in far less memory than the bitmap it claims.
TEST_F(KadrixPakTest, VerifyKeepsARowNotThePicture) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer";
#else
  const auto jpeg = jpegClaiming(16384, 8192);  // a 384 MiB bitmap
  const std::string pak = package(
      "ogromny.pak", innerPackage({record(0, int32_t(jpeg.size()), 1, "ogromny", 16384, 8192)}, jpeg));
  const Result r = run({"verify", pak}, [] {
    const rlimit limit{rlim_t{320} << 20, rlim_t{320} << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(r.code, 2) << r.err;  // the data runs out: a warning
  EXPECT_NE(r.err.find("JPEG warning"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("JPEG error"), std::string::npos) << r.err;
#endif
}

// extract writes only what decodes without an error or a warning, as verify
// judges it: the damaged pictures are named and skipped, the others written.
TEST_F(KadrixPakTest, ExtractSkipsDamagedPictures) {
  test::JpegSpec recipe;
  recipe.width = recipe.height = 64;
  recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 3), uint8_t(y * 3), uint8_t(x ^ y)}; };
  const auto good = test::makeJpeg(recipe);
  const int32_t g = static_cast<int32_t>(good.size());
  std::vector<uint8_t> data = good;
  const auto junk = test::textBytes(200);
  data.insert(data.end(), junk.begin(), junk.end());
  data.insert(data.end(), good.begin(), good.begin() + g / 2);  // cut in the middle of its scan
  const int32_t cutAt = g + 200;
  const std::string pak = package(
      "e.pak", innerPackage({record(0, g, 1, "dobry", 64, 64), record(0, g, 0, "dobrybmp", 64, 64),
                             record(g, 200, 1, "smieci", 64, 64), record(cutAt, g / 2, 1, "uciety", 64, 64),
                             record(cutAt, g / 2, 0, "ucietybmp", 64, 64)},
                            data));
  const Result r = run({"extract", pak, path("wynik")});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find(kDamaged), std::string::npos) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{"Pakiet: jawny", "001-dobry.jpg", "002-dobrybmp.bmp"}));
  for (const char* name : {"smieci", "uciety", "ucietybmp"})
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
  EXPECT_EQ(QDir(QString::fromStdString(path("wynik"))).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"001-dobry.jpg", "002-dobrybmp.bmp"}));
  EXPECT_EQ(test::readFile(path("wynik/001-dobry.jpg")), good);
}

// extract, verify and salvage judge a picture by one rule: extract writes
// exactly the pictures verify passes, naming the others in the same words,
// and salvage calls a package whole only when verify does. A record that
// states another size than its picture's is damage to all three (extract
// used to write such a picture); salvage still recovers the picture.
TEST_F(KadrixPakTest, ExtractVerifyAndSalvageJudgePicturesAlike) {
  test::JpegSpec recipe;
  recipe.width = 40;
  recipe.height = 30;
  recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 6), uint8_t(y * 8), uint8_t(x ^ y)}; };
  const auto good = test::makeJpeg(recipe);
  const int32_t g = static_cast<int32_t>(good.size());
  std::vector<uint8_t> data = good;
  const auto junk = test::textBytes(100);
  data.insert(data.end(), junk.begin(), junk.end());
  data.insert(data.end(), good.begin(), good.end() - 30);  // cut in its scan
  const std::string sizeWords = Messages::format(Messages::kPakSizeMismatch, {"40", "30", "41", "30"});
  struct Case {
    const char* what;
    std::vector<TImageRecord> records;
    std::vector<std::string> written;      // by extract, in its folder
    std::vector<std::string> faultsNamed;  // by verify and extract
    std::string words;                     // the fault's words, when one
  };
  const Case cases[] = {
      {"sound",
       {record(0, g, 1, "dobry", 40, 30), record(0, g, 0, "bitmapa", 40, 30)},
       {"001-dobry.jpg", "002-bitmapa.bmp"},
       {},
       ""},
      {"another width stated",
       {record(0, g, 1, "dobry", 40, 30), record(0, g, 1, "szeroki", 41, 30)},
       {"001-dobry.jpg", "002-szeroki.jpg"},  // whole: written, and named
       {"szeroki"},
       sizeWords},
      {"another width stated, as a BMP",
       {record(0, g, 0, "szeroki", 41, 30)},
       {"001-szeroki.bmp"},
       {"szeroki"},
       sizeWords},
      {"not a picture",
       {record(g, 100, 1, "smieci", 40, 30), record(0, g, 1, "dobry", 40, 30)},
       {"002-dobry.jpg"},
       {"smieci"},
       "JPEG error"},
      {"cut short", {record(g + 100, g - 30, 1, "uciety", 40, 30)}, {}, {"uciety"}, "JPEG warning"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pak = package("p" + std::to_string(++n) + ".pak", innerPackage(c.records, data));
    const int damaged = c.faultsNamed.empty() ? 0 : 2;

    const Result verified = run({"verify", pak});
    EXPECT_EQ(verified.code, damaged) << verified.err;
    const std::string folder = path("wynik" + std::to_string(n));
    const Result extracted = run({"extract", pak, folder});
    EXPECT_EQ(extracted.code, damaged) << extracted.err;
    QStringList written;
    for (const std::string& name : c.written) written << QString::fromStdString(name);
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden), written);
    for (const Result* r : {&verified, &extracted}) {
      for (const char* name : {"dobry", "bitmapa", "szeroki", "smieci", "uciety"}) {
        const bool named = std::find(c.faultsNamed.begin(), c.faultsNamed.end(), name) != c.faultsNamed.end();
        EXPECT_EQ(r->err.find(std::string("(") + name + ")") != std::string::npos, named) << name << r->err;
      }
      if (!c.words.empty()) {
        EXPECT_NE(r->err.find(c.words), std::string::npos) << r->err;
      }
    }

    const Result salvaged = run({"salvage", pak, path("odzysk" + std::to_string(n))});
    EXPECT_EQ(salvaged.code, damaged) << salvaged.out;
    EXPECT_EQ(salvaged.out.find(Messages::kPackageWhole) != std::string::npos, damaged == 0) << salvaged.out;
  }
  // A picture whose record states another size is recovered all the same:
  // its bytes are whole.
  const std::string pak = package("s.pak", innerPackage({record(0, g, 1, "szeroki", 41, 30)}, good));
  const Result r = run({"salvage", pak, path("odzysk")});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("   1  szeroki      odzyskany  001-szeroki.jpg"), std::string::npos) << r.out;
  EXPECT_EQ(test::readFile(path("odzysk/001-szeroki.jpg")), good);
}

// A sound picture of many pixels stored as a BMP goes out a row at a time, in
// far less memory than the 96 MiB bitmap. A cut-off one claiming 16384 x 16384
// and shared by eight records writes nothing at all: no package can make
// extract write more than its sound pictures' decoded size.
TEST_F(KadrixPakTest, ExtractWritesABmpARowAtATimeAndNoDamagedOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer";
#else
  test::JpegSpec large;
  large.width = 8192;
  large.height = 4096;
  large.compact = true;
  const auto sound = test::makeJpeg(large);
  const auto cut = jpegClaiming(16384, 16384);
  std::vector<uint8_t> data = sound;
  data.insert(data.end(), cut.begin(), cut.end());
  const auto s = static_cast<int32_t>(sound.size()), c = static_cast<int32_t>(cut.size());
  std::vector<TImageRecord> records{record(0, s, 0, "skan", 8192, 4096), record(0, s, 1, "foto", 8192, 4096)};
  for (int i = 0; i < 8; ++i) records.push_back(record(s, c, 0, "ogromny", 16384, 16384));
  const std::string pak = package("ogromny.pak", innerPackage(records, data));
  const Result r = run({"extract", pak, path("wynik")}, [] {
    const rlimit limit{rlim_t{200} << 20, rlim_t{200} << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find(Messages::format(Messages::kPakNotWrittenCount, {"8"})), std::string::npos) << r.err;
  EXPECT_EQ(QDir(QString::fromStdString(path("wynik"))).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"001-skan.bmp", "002-foto.jpg"}));
  const std::string bmp = path("wynik/001-skan.bmp");
  struct stat written {};
  ASSERT_EQ(::stat(bmp.c_str(), &written), 0) << r.err;
  EXPECT_EQ(written.st_size, 54 + int64_t{8192} * 3 * 4096);
  EXPECT_EQ(test::readFile(path("wynik/002-foto.jpg")), sound);
  ::unlink(bmp.c_str());
#endif
}

// Lack of memory while the sealed key is derived is lack of memory, whether
// a package is read or made: never a wrong password.
TEST_F(KadrixPakTest, LackOfMemoryForTheSealedKeyIsNoWrongPassword) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer";
#else
  const std::string picture = write("a.jpg", test::makeJpeg({}));
  const std::string pw = write("haslo.txt", {'l', 'a', 't', 'o', '\n'});
  TQuavStreams c;
  c.SetCompressed(false);
  c.SetSealed(true);
  c.SetSealingCost({1, 512u * 1024});  // 512 MiB
  c.SetKey(std::string("lato"));
  MemoryStream inner(innerPackage({}, {}));
  c.AddStream(PayloadEntryName(), inner);
  const std::string sealed = path("silny.pak");
  c.SaveToFile(sealed);
  const auto limited = [] {
    const rlimit limit{rlim_t{200} << 20, rlim_t{200} << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  };
  const std::vector<std::string> commands[] = {
      {"list", sealed, "--password-file", pw},
      {"verify", sealed, "--password-file", pw},
      {"create", path("nowy.pak"), "--strong", "--password-file", pw, picture},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const Result r = run(args, limited);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("Za mało pamięci"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kDamaged), std::string::npos) << r.err;
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("nowy.pak"))));
  EXPECT_EQ(run({"list", sealed, "--password-file", pw}).code, 0);
#endif
}

TEST_F(KadrixPakTest, UsageAndInputErrors) {
  const std::string jpeg = write("a.jpg", test::makeJpeg({}));
  const std::string junk = write("zly.jpg", test::textBytes(100));
  write("pusty.txt", {'\n'});
  const std::string keep = package("stary.pak", innerPackage({}, {}));
  const auto kept = test::readFile(keep);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* inErr;  // expected in standard error
  };
  const Case cases[] = {
      {{}, 1, "Brak polecenia"},
      {{"pakuj"}, 1, "pakuj"},
      {{"list"}, 1, "list"},
      {{"list", keep, "--compress"}, 1, "--compress"},
      {{"create", path("x.pak"), "--password=tajne", jpeg}, 1, "nigdy w wierszu"},
      {{"create", path("x.pak"), path("obraz.png")}, 1, "Ten format obrazu nie jest uznawany przez program."},
      {{"create", path("x.pak"), "--password-file", path("pusty.txt"), jpeg}, 1, "pusty.txt"},
      {{"create", path("x.pak"), "--password-file", path("brak.txt"), jpeg}, 3, "brak.txt"},
      {{"create", keep, jpeg, junk}, 3, "zly.jpg"},
      {{"create", keep, jpeg, path("brak.jpg")}, 3, "brak.jpg"},
      {{"create", path("brak/x.pak"), jpeg}, 3, "brak/x.pak"},
      {{"list", path("brak.pak")}, 3, "brak.pak"},
      {{"list", path("brak.pak")}, 3, "Nie mogę otworzyć pliku"},
      {{"list", path("brak.pak")}, 3, "nie ma takiego pliku ani katalogu"},
      {{"list", root_}, 3, "to jest katalog, nie plik"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
  // A failed create leaves the old file and no temporary file behind.
  EXPECT_EQ(test::readFile(keep), kept);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("x.pak"))));
  for (const QString& f : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
    EXPECT_FALSE(f.startsWith(".stary.pak") || f.startsWith(".x.pak")) << f.toStdString();
  }

  // GNU's forms of options: "=value" or the next word, options among the
  // names, abbreviations, "--" before a name that starts with "-".
  const std::string pw = write("haslo.txt", {'l', 'a', 't', 'o', '\n'});
  const std::string dashed = write("-a.jpg", test::makeJpeg({}));
  struct Form {
    std::vector<std::string> args;
    int code;
    const char* inOut;  // expected in standard output, or in standard error for a refusal
  };
  const Form forms[] = {
      {{"create", path("f1.pak"), "--password-file=" + pw, jpeg}, 0, ""},
      {{"list", path("f1.pak"), "--password-file", pw, "--tsv"}, 0, "\ta\t.jpg"},
      {{"list", "--tsv", "--password-file=" + pw, path("f1.pak")}, 0, "\ta\t.jpg"},
      {{"create", "--comp", path("f2.pak"), "--", dashed}, 0, ""},
      {{"list", "--ts", path("f2.pak")}, 0, "\t-a\t.jpg"},
      {{"list", path("f1.pak"), "--password-file"}, 1, "wymaga nazwy pliku"},
      {{"list", path("f1.pak"), "--pass=lato"}, 1, "Nieznana opcja \"--pass\""},
      {{"list", path("f1.pak"), "--password"}, 1, "nigdy w wierszu"},
      {{"list", path("f1.pak"), "-x"}, 1, "Nieznana opcja \"-x\""},
      {{"verify", path("f1.pak"), "--tsv"}, 1, "Nieznana opcja \"--tsv\" polecenia verify"},
  };
  for (const Form& f : forms) {
    const Result r = run(f.args);
    EXPECT_EQ(r.code, f.code) << r.err;
    EXPECT_NE((f.code == 0 ? r.out : r.err).find(f.inOut), std::string::npos) << r.out << r.err;
    // The password given as "=value" never shows in a message.
    EXPECT_EQ(r.err.find("lato"), std::string::npos) << r.err;
  }

  Result r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Użycie"), std::string::npos);
  r = run({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "kadrix-pak 1.0.0\n");
}

// salvage writes what it proves whole, as extract writes it, and says what
// became of every picture.
TEST_F(KadrixPakTest, SalvageWritesTheIntactPicturesAsExtractDoes) {
  test::JpegSpec recipe;
  recipe.width = recipe.height = 48;
  recipe.pixel = [](int x, int y) { return Rgb{uint8_t(x * 5), uint8_t(y * 5), uint8_t(x ^ y)}; };
  const auto good = test::makeJpeg(recipe);
  const int32_t g = static_cast<int32_t>(good.size());
  std::vector<uint8_t> data = good;
  data.insert(data.end(), good.begin(), good.begin() + g / 2);
  data.insert(data.end(), good.begin(), good.end());
  // The second picture ends early; the third is a BMP picture.
  const auto inner = innerPackage({record(0, g, 1, "dobry", 48, 48), record(g, g / 2, 1, "uciety", 48, 48),
                                   record(g + g / 2, g, 0, "bitmapa", 48, 48)},
                                  data);
  const std::string pak = package("s.pak", inner);
  ASSERT_EQ(run({"extract", pak, path("wyciag")}).code, 2);

  Result r = run({"salvage", pak, path("odzysk")});
  EXPECT_EQ(r.code, 2) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 5u) << r.out;
  EXPECT_EQ(out[0], "Pakiet: jawny");
  EXPECT_EQ(out[1], "   1  dobry        odzyskany  001-dobry.jpg");
  EXPECT_EQ(out[2], "   2  uciety       uszkodzony");
  EXPECT_EQ(out[3], "   3  bitmapa      odzyskany  003-bitmapa.bmp");
  EXPECT_EQ(out[4], "Odzyskano obrazów: 2 z 3.");
  for (const char* name : {"001-dobry.jpg", "003-bitmapa.bmp"})
    EXPECT_EQ(slurp(path("odzysk/") + name), slurp(path("wyciag/") + name)) << name;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path("odzysk/002-uciety.jpg"))));

  // A whole package: exit 0; a cut one: the pictures before the cut.
  const std::string whole = package(
      "w.pak", innerPackage({record(0, g, 1, "a", 48, 48), record(g + g / 2, g, 1, "b", 48, 48)}, data));
  r = run({"salvage", whole, path("caly")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Pakiet jest cały. Odzyskano obrazów: 2 z 2."), std::string::npos) << r.out;
  auto bytes = test::readFile(whole);
  bytes.resize(bytes.size() - static_cast<size_t>(g) - 10);
  const std::string cut = write("cut.pak", bytes);
  r = run({"salvage", cut, path("uciety")});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("   2  b            utracony"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Odzyskano obrazów: 1 z 2."), std::string::npos) << r.out;

  // Usage and input errors end as for the other commands.
  EXPECT_EQ(run({"salvage", pak}).code, 1);
  EXPECT_EQ(run({"salvage", path("brak.pak"), path("x")}).code, 3);
}

}  // namespace
}  // namespace kadrix
