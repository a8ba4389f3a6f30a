// StagedFiles alone: the way back when a name is taken while the files are being written.
#include "staged_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "test_files.h"

namespace {
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A directory takes a name after the files are staged: the commit stops there, every file
// already renamed gives way to what was there before, whether the name is met first or last,
// and no temporary stays behind.
TEST(StagedFilesTest, NameTakenMeanwhilePutsBackWhatWasThere) {
  for (const char* blocked : {"b.png", "d.png"}) {
    SCOPED_TRACE(blocked);
    TemporaryDirectory temporary;
    ASSERT_TRUE(temporary.valid());
    const fs::path dir = temporary.path();
    WriteText(dir / "a.png", "old a");
    WriteText(dir / "c.png", "old c");

    std::optional<FileError> error;
    {
      StagedFiles files;
      const char* names[] = {"a.png", "b.png", "c.png", "d.png"};
      for (const char* name : names) ASSERT_FALSE(files.Stage((dir / name).string()));
      for (std::size_t i = 0; i < std::size(names); ++i) {
        ASSERT_FALSE(files.Write(i, std::string("new ") + names[i]));
      }
      fs::create_directory(dir / blocked);
      error = files.CommitAll();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path, (dir / blocked).string());
    EXPECT_EQ(error->reason, "it is a directory");
    const std::map<std::string, std::string> expected = {
        {"a.png", "old a"}, {"c.png", "old c"}, {blocked, "<dir>"}};
    EXPECT_EQ(Snapshot(dir), expected);
  }
}

// wine shows a Windows program no links; the Windows file follows them all the same.
#ifndef _WIN32
// A link is followed: the file it points to gets the new content and the link stays a link.
TEST(StagedFilesTest, LinkIsFollowed) {
  TemporaryDirectory temporary;
  ASSERT_TRUE(temporary.valid());
  const fs::path dir = temporary.path();
  WriteText(dir / "picture.png", "old");
  fs::create_symlink("picture.png", dir / "current.png");

  {
    StagedFiles files;
    ASSERT_FALSE(files.Stage((dir / "current.png").string()));
    ASSERT_FALSE(files.Write(0, "new"));
    ASSERT_FALSE(files.CommitAll());
  }
  EXPECT_TRUE(fs::is_symlink(dir / "current.png"));
  const std::map<std::string, std::string> expected = {{"current.png", "new"},
                                                       {"picture.png", "new"}};
  EXPECT_EQ(Snapshot(dir), expected);
}
#endif
}  // namespace
