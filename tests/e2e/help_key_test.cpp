// F1: the help page handed to the document opener as one plain argument, and the hint dismissed.
// Without an opener the box is drawn in the window: drawn_help_box_test.cpp.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sstream>

#include "file_text.h"
#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The program and its help folder copied into `dir`, as an install would lay them out.
fs::path CopyProgram(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path built(VISTREL_BINARY);
  const fs::path program = dir / built.filename();
  fs::copy_file(built, program);
  const fs::path help = built.parent_path() / "Help";
  if (fs::exists(help / "Index.htm")) {
    fs::copy(help, dir / "Help", fs::copy_options::recursive);
  } else {
    fs::create_directories(dir / "Help");
    WriteFile(dir / "Help" / "Index.htm", "<!doctype html><title>Vistrel</title>\n");
  }
  return program;
}

// Files named `name` anywhere under `root`.
std::vector<fs::path> FindFiles(const fs::path& root, const std::string& name) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename() == name) found.push_back(it->path());
  }
  return found;
}

TEST(HelpKey, HandsThePageToTheOpenerAsOneArgumentWithNoShell) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const fs::path root = temp.path().toStdString();
  // A blank, a quote, a semicolon and a command substitution: harmless only without a shell.
  const fs::path dir = root / "Vistrel it's; $(touch pwned)";
  const fs::path program = CopyProgram(dir);
  const fs::path bin = root / "bin";
  const fs::path record = root / "opener-args";
  const fs::path cwd = root / "cwd";
  fs::create_directories(bin);
  fs::create_directories(cwd);
  // Count, then one argument a line; written aside and renamed, so it is never seen half done.
  WriteScript(bin / "xdg-open",
              "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                  record.string() + ".part' && mv '" + record.string() + ".part' '" +
                  record.string() + "'\n");

  VistrelOnXvfb v(XvfbOptions::Screen(1024, 768));
  ProcessOptions options;
  options.env.insert("PATH", QString::fromStdString(bin.string()) + ":/usr/bin:/bin");
  options.working_directory = cwd;
  ASSERT_FALSE(v.Start(program.string(), options).isNull());
  const Clock::time_point started = Clock::now();

  v.x.Key("F1");
  ASSERT_TRUE(PollUntil([&] { return fs::exists(record); }, kStepTimeout))
      << "the opener was not started";
  const std::vector<std::string> lines = Lines(ReadFile(record));
  ASSERT_EQ(lines.size(), 2U) << ReadFile(record);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], dir.string() + "/Help/Index.htm");

  // With the opener started, F1 dismisses the hint like any key: it is not back at 1.6 s.
  HintTimeline timeline(started);
  timeline.Record(v.x, 3.0);
  ASSERT_FALSE(timeline.Phases().empty());
  EXPECT_FALSE(timeline.Phases().back().shown) << timeline.Describe();
  EXPECT_LE(timeline.Phases().size(), 2U) << "the hint came back: " << timeline.Describe();

  // Anything a shell would have run has had seconds by now.
  EXPECT_TRUE(FindFiles(root, "pwned").empty()) << "a shell ran part of the path";
  EXPECT_TRUE(FindFiles(fs::current_path(), "pwned").empty()) << "a shell ran part of the path";
  EXPECT_TRUE(v.app->Running());
}

}  // namespace
}  // namespace e2e
