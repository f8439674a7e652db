// SPDX-License-Identifier: GPL-3.0-or-later
// AtomicFile: the target changes only at commit, keeps its permissions, and
// a write abandoned before commit leaves the folder as it was.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
