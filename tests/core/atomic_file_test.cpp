// SPDX-License-Identifier: GPL-3.0-or-later
// AtomicFile: the target changes only at commit, keeps its permissions, and
// a write abandoned before commit leaves the folder as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"

namespace kadrix {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic_file_test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    target_ = (dir_ / "album.pak").string();
    write(target_, "old contents");
    ::chmod(target_.c_str(), 0600);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write(const std::string& path, const std::string& text) {
    FileStream file(path, FileStream::Mode::Create);
    file.write(text.data(), static_cast<int64_t>(text.size()));
    file.close();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  size_t filesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
  std::string target_;
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetAndKeepsItsPermissions) {
  AtomicFile file(target_);
  // Written beside the target (the rename must stay on its file system), or
  // into an unnamed file there.
  if (!file.unnamed()) {
    EXPECT_EQ(fs::path(file.tempPath()).parent_path(), dir_);
  }
  write(file.tempPath(), "new contents");
  EXPECT_EQ(read(target_), "old contents");
  file.commit();
  EXPECT_EQ(read(target_), "new contents");
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(AtomicFileTest, WithoutCommitNothingChanges) {
  {
    AtomicFile file(target_);
    write(file.tempPath(), "half writ");
  }
  EXPECT_EQ(read(target_), "old contents");
  EXPECT_EQ(filesInDir(), 1u);
}

// A save killed midway (the user's kill, a crash, the machine's end) must
// leave the folder as it was: no half file under the target's name and no
// hidden temporary file for good.
TEST_F(AtomicFileTest, AWriteKilledMidwayLeavesNothingBehind) {
  {
    AtomicFile probe(target_);
    if (!probe.unnamed())
      GTEST_SKIP() << "no unnamed files in " << dir_ << ": a kill leaves a hidden file here";
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile file(target_);
    auto out = file.stream();
    out->write("half writ", 9);
    ::kill(::getpid(), SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read(target_), "old contents");
  EXPECT_EQ(filesInDir(), 1u);
}

// Where the file system has no unnamed files (forced here), a signal that
// ends the program removes the hidden file first and then ends it as it
// would have; what SIGKILL leaves is removed at the next save to the target.
TEST_F(AtomicFileTest, InterruptedWritesOfHiddenFilesLeaveNothingBehind) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AtomicFile::useUnnamedFiles(false);
      AtomicFile file(target_);
      if (file.unnamed()) ::_exit(1);
      auto out = file.stream();
      out->write("half writ", 9);
      (void)!::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);  // ended as the signal ends a program
    EXPECT_EQ(read(target_), "old contents");
    if (signal == SIGKILL) {
      ASSERT_EQ(filesInDir(), 2u);  // nothing could run: the hidden file stays
      for (const auto& entry : fs::directory_iterator(dir_))
        fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::minutes(5));
      AtomicFile next(target_);
    }
    EXPECT_EQ(filesInDir(), 1u);
  }
}

// At a save, only what is surely an abandoned hidden file of that target is
// removed: its exact name, a regular file, old, and held by no running save.
TEST_F(AtomicFileTest, LeftoversAreRemovedAtTheNextSaveAndNothingElse) {
  struct Case {
    const char* name;
    bool old;
    bool locked;
    bool kept;
  };
  const Case cases[] = {
      {".album.pak.Ab12Cd", true, false, false},  // abandoned: removed
      {".album.pak.zz9999", true, false, false},
      {".album.pak.Ab12Ce", true, true, true},    // a save still working on it
      {".album.pak.Ab12Cf", false, false, true},  // too new: a save may be starting
      {".album.pak.Ab12C", true, false, true},    // not our name
      {".album.pak.Ab12C-", true, false, true},
      {"album.pak.Ab12Cg", true, false, true},
      {".album.pak.Ab12Cgh", true, false, true},
      {".inny.pak.Ab12Ch", true, false, true},  // another target's
      {".album.pak", true, false, true},
  };
  std::vector<int> locks;
  for (const Case& c : cases) {
    const std::string path = (dir_ / c.name).string();
    write(path, "leftover");
    if (c.old) fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    if (c.locked) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      locks.push_back(fd);
    }
  }
  fs::create_directory(dir_ / ".album.pak.Ab12Ci");  // a folder is never ours
  fs::last_write_time(dir_ / ".album.pak.Ab12Ci", fs::last_write_time(dir_) - std::chrono::hours(1));
  {
    AtomicFile file(target_);
    auto out = file.stream();
    out->write("new", 3);
    out->close();
    file.commit();
  }
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_directory(dir_ / ".album.pak.Ab12Ci"));
  EXPECT_EQ(read(target_), "new");
  for (const int fd : locks) ::close(fd);
}

TEST_F(AtomicFileTest, StreamWritesTheContentsAndNamesTheTarget) {
  AtomicFile file(target_);
  {
    auto out = file.stream();
    EXPECT_EQ(out->path(), target_);
    out->write("new contents", 12);
    out->close();
  }
  EXPECT_EQ(read(target_), "old contents");
  file.commit();
  EXPECT_EQ(read(target_), "new contents");
  EXPECT_EQ(filesInDir(), 1u);
}

// A save over a symbolic link keeps the link and replaces the file it leads
// to, in that file's folder, also through a chain, a relative link, or a
// link whose file does not exist yet; a loop is an error naming the target.
TEST_F(AtomicFileTest, LinksAtTheTargetAreFollowedAndKept) {
  fs::create_directory(dir_ / "real");
  const std::string real = (dir_ / "real" / "album.pak").string();
  write(real, "old contents");
  ::chmod(real.c_str(), 0640);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it says
    std::string file;                                        // the file that gets the contents
  };
  const Case cases[] = {
      {"absolute", {{"a.pak", real}}, real},
      {"relative", {{"r.pak", "real/album.pak"}}, real},
      {"chain", {{"c1.pak", "c2.pak"}, {"c2.pak", real}}, real},
      {"to a new file", {{"n.pak", "real/nowy.pak"}}, (dir_ / "real" / "nowy.pak").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, to] : c.links) ASSERT_EQ(::symlink(to.c_str(), (dir_ / link).c_str()), 0);
    const std::string target = (dir_ / c.links.front().first).string();
    {
      AtomicFile file(target);
      if (!file.unnamed()) {
        EXPECT_EQ(fs::path(file.tempPath()).parent_path(), dir_ / "real");
      }
      write(file.tempPath(), c.name);
      file.commit();
    }
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(read(c.file), c.name);
    EXPECT_EQ(read(target), c.name);
    for (const auto& [link, to] : c.links) fs::remove(dir_ / link);
  }
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the file's own permissions, not the link's
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_ / "real"), {})), 2u);

  ASSERT_EQ(::symlink("petla.pak", (dir_ / "petla.pak").c_str()), 0);
  EXPECT_THROW(AtomicFile((dir_ / "petla.pak").string()), EFCreateError);
}

TEST_F(AtomicFileTest, MissingFolderIsACreateErrorNamingTheTarget) {
  const std::string target = (dir_ / "brak" / "x.pak").string();
  try {
    AtomicFile file(target);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kadrix
