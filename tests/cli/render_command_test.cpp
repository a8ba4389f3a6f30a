// vistrel-render as a program: its exit status, its messages and the files it leaves behind.
#include "render_command.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drawn_picture.h"
#include "png_pixels.h"
#include "render_options.h"
#include "run_render.h"
#include "session.h"
#include "test_files.h"
#include "vistrel_version.h"

namespace {
namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

const std::string kOldContent = "an older picture";

std::string Join(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

Args operator+(Args first, const Args& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

PatternState With(std::initializer_list<int> patterns) {
  PatternState state;
  for (int k : patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  return state;
}

// The keys of a case never ask for help.
class NoHelp final : public HelpOpener {
 public:
  std::optional<std::string> Open() override { return std::nullopt; }
};

// The picture vistrel-render draws for state, as the reference to compare its files with.
std::unique_ptr<DrawnPicture> Drawn(int width, int height, const PatternState& state) {
  auto picture = std::make_unique<DrawnPicture>();
  if (!picture->Allocate(width, height)) return nullptr;
  picture->Draw(state);
  return picture;
}

// The file against the picture vistrel-render draws for the state.
::testing::AssertionResult FileShows(const std::string& path, int width, int height,
                                     const PatternState& state) {
  return SamePixels(DecodePng(ReadFile(path)), Drawn(width, height, state)->Pixels());
}

// One line, starting with the program's name: the whole of a refusal on standard error.
void ExpectOneLine(const std::string& err, const std::string& line) {
  EXPECT_EQ(err, "vistrel-render: " + line + "\n");
}

class RenderCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.valid());
    ASSERT_TRUE(WriteFile(Path("keep.png"), kOldContent));
  }

  void TearDown() override { fs::current_path(initial_directory); }

  // The whole command in this process, in the test's directory: much quicker than starting the
  // program for each of many cases. main() only hands its arguments on.
  RenderRun RunHere(const Args& args) {
    fs::current_path(dir.path());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    RenderRun run;
    run.status = RunRenderCommand(args, out, err);
    run.out = ReadBack(out);
    run.err = ReadBack(err);
    fs::current_path(initial_directory);
    return run;
  }

  RenderRun Run(const Args& args) { return RunVistrelRender(args, dir.path().string()); }

  static std::string ReadBack(std::FILE* file) {
    std::string bytes;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, n);
    }
    std::fclose(file);
    return bytes;
  }

  void ExpectRefused(const RenderRun& run, const std::string& message) {
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(run.err.starts_with("vistrel-render: " + message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n") && run.err.find('\n') == run.err.size() - 1)
        << "one line: " << run.err;
    EXPECT_EQ(Entries(dir.path()), Names{"keep.png"});
    EXPECT_EQ(ReadFile(Path("keep.png")), kOldContent);
  }

  std::string Path(const std::string& name) const { return dir.Path(name); }

  TemporaryDirectory dir;
  const fs::path initial_directory = fs::current_path();
};

struct BadCase {
  Args args;
  std::string message;  // the whole of the line after "vistrel-render: ", or its start
};

// Every refusal: status 2, one line on stderr naming the problem, nothing on stdout, and the
// directory exactly as it was (no new file, no temporary left over, the old file untouched).
TEST_F(RenderCommandTest, BadInputIsRefusedWithOneLineAndStatusTwoAndNoFile) {
  const BadCase cases[] = {
      {{"--bogus", "-o", "keep.png"}, "unknown option '--bogus' (try --help)"},
      {{"-x", "-o", "keep.png"}, "unknown option '-x' (try --help)"},
      {{"keep.png"}, "unexpected argument 'keep.png' (try --help)"},
      {{}, "no output given: use -o FILE, -o - for standard output, or --all DIR"},
      {{"-o", "keep.png", "--pen"}, "option '--pen' needs a value (try --help)"},
      {{"-o", "--pen", "3"}, "option '-o' needs a value (try --help)"},
      // The ways of the parser the options were once read with, kept.
      {{"-o", "--help"}, "option '-o' needs a value (try --help)"},
      {{"-o="}, "option '-o' needs a value"},
      {{"--bogus=3", "value", "-o", "keep.png"}, "unknown option '--bogus' (try --help)"},
      {{"-o", "keep.png", "--", "-o"}, "unexpected argument '-o' (try --help)"},
      {{"-o", "keep.png", "-"}, "unexpected argument '-' (try --help)"},
      {{"--color", "1", "--colour", "2", "-o", "keep.png"},
       "option '--color' is given more than once"},
      {{"-o", "a.png", "--output=b.png"}, "option '-o' is given more than once"},
      {{"--all", "pictures", "-colour", "3"},
       "--color cannot be used with --all, which draws every pattern"},
      {{"--pen", "0", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '0'"},
      {{"--pen", "11", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '11'"},
      {{"--pen", "2.5", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '2.5'"},
      {{"--grid", "1", "-o", "keep.png"}, "--grid must be a whole number from 2 to 60, not '1'"},
      {{"--grid=61", "-o", "keep.png"}, "--grid must be a whole number from 2 to 60, not '61'"},
      {{"--color", "16", "-o", "keep.png"},
       "--color must be a whole number from 0 to 15, not '16'"},
      {{"--colour", "-1", "-o", "keep.png"},
       "--color must be a whole number from 0 to 15, not '-1'"},
      {{"--patterns", "0", "-o", "keep.png"},
       "--patterns takes numbers from 1 to 9 separated by commas, or 'none', not '0'"},
      {{"--patterns", "1,,4", "-o", "keep.png"},
       "--patterns takes numbers from 1 to 9 separated by commas, or 'none', not '1,,4'"},
      {{"--patterns", "14", "-o", "keep.png"},
       "--patterns takes numbers from 1 to 9 separated by commas, or 'none', not '14'"},
      {{"--size", "1920", "-o", "keep.png"},
       "--size must be WIDTHxHEIGHT in pixels, such as 1920x1080, not '1920'"},
      {{"--size", "1920x", "-o", "keep.png"},
       "--size must be WIDTHxHEIGHT in pixels, such as 1920x1080, not '1920x'"},
      {{"--size", "1920x1080x2", "-o", "keep.png"},
       "--size must be WIDTHxHEIGHT in pixels, such as 1920x1080, not '1920x1080x2'"},
      {{"--size", "-1920x1080", "-o", "keep.png"},
       "--size must be WIDTHxHEIGHT in pixels, such as 1920x1080, not '-1920x1080'"},
      {{"--size", "15x1080", "-o", "keep.png"}, "--size 15x1080 is too small: the least is 16x16"},
      {{"--size", "15361x100", "-o", "keep.png"},
       "--size 15361x100 is too large: the most is 15360x8640 (or 8640x15360 upright)"},
      {{"--size", "15360x8641", "-o", "keep.png"},
       "--size 15360x8641 is too large: the most is 15360x8640 (or 8640x15360 upright)"},
      {{"--size", "99999999999x1080", "-o", "keep.png"},
       "--size 99999999999x1080 is too large: the most is 15360x8640 (or 8640x15360 upright)"},
      {{"--pen", "2", "--pen", "3", "-o", "keep.png"}, "option '--pen' is given more than once"},
      {{"-o", "keep.png", "--all", "pictures"}, "-o and --all cannot be used together"},
      {{"--help-failure=", "-o", "keep.png"}, "option '--help-failure' needs the help page's path"},
      {{"--all", "pictures", "--patterns", "1"},
       "--patterns cannot be used with --all, which draws every pattern"},
      // Outputs that cannot be written; the reason after the colon comes from the system.
      {{"-o", "missing/out.png"}, "cannot write 'missing/out.png': "},
      {{"-o", "keep.png/out.png"}, "cannot write 'keep.png/out.png': "},
      {{"-o", "."}, "cannot write '.': it is a directory"},
      // A directory where nobody, not even root, may make a file.
      {{"-o", "/proc/vistrel-render-test.png"}, "cannot write '/proc/vistrel-render-test.png': "},
      {{"--all", "keep.png"}, "cannot make the directory 'keep.png': File exists"},
      {{"--all", "keep.png/pictures"},
       "cannot make the directory 'keep.png/pictures': Not a directory"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(Join(c.args));
    ExpectRefused(RunHere(c.args), c.message);
  }
}

TEST_F(RenderCommandTest, ProgramRefusesWithStatusTwo) {
  const BadCase cases[] = {
      {{"--pen", "11", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '11'"},
      {{"-o", "missing/out.png"}, "cannot write 'missing/out.png': "},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(Join(c.args));
    ExpectRefused(Run(c.args), c.message);
  }
}

TEST_F(RenderCommandTest, UnwritableDirectoryIsRefusedAndLeftEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  ASSERT_TRUE(fs::create_directory(Path("locked")));
  ASSERT_EQ(chmod(Path("locked").c_str(), 0555), 0);
  for (const Args& args :
       {Args{"-o", "locked/out.png"}, Args{"--all", "locked", "--size", "16x16"}}) {
    SCOPED_TRACE(Join(args));
    const RenderRun run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("vistrel-render: cannot write 'locked/")) << run.err;
    EXPECT_TRUE(Entries(Path("locked")).empty());
  }
  chmod(Path("locked").c_str(), 0755);
}

// The README's first example, end to end: the options reach the picture, and the file is exactly
// what the renderer drew (PNG is lossless); an existing file is replaced whole.
TEST_F(RenderCommandTest, WritesThePictureOfTheGivenOptions) {
  const RenderRun run = Run({"--size", "3840x2160", "--patterns", "1,4", "--pen", "3", "--grid",
                             "7", "--color", "3", "-o", "keep.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_TRUE(run.out.empty());
  PatternState state = With({1, 4});
  state.GridCount = 7;
  state.ColourIndex = 3;
  state.PenWidth = 3;
  EXPECT_TRUE(FileShows(Path("keep.png"), 3840, 2160, state));
  EXPECT_EQ(Entries(dir.path()), Names{"keep.png"}) << "no temporary file left";
}

// The help failure box exactly as the session draws it for a front end without a message box of
// its own: over the patterns the same keys give, and over the hint where no key was pressed.
TEST_F(RenderCommandTest, HelpFailureIsTheSessionsDrawnBox) {
  struct Case {
    Args args;
    PixelSize size;
    double scale;
    std::string keys;
  };
  const std::string page = "/opt/My Tools/vistrel/Help/Index.htm";
  const Case cases[] = {
      {{"--size", "1920x1080", "--hint"}, {1920, 1080}, 1.0, ""},
      {{"--size", "1920x1080", "--hint", "--scale", "1.5"}, {1920, 1080}, 1.5, ""},
      {{"--size", "1920x1080", "--patterns", "1,4", "--scale", "1.5"}, {1920, 1080}, 1.5, "14"},
      {{"--size", "320x200", "--patterns", "5"}, {320, 200}, 1.0, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.args));
    const RenderRun run = RunHere(c.args + Args{"--help-failure", page, "-o", "box.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    Session session(MessageBoxDrawing::kInPicture);
    session.SetPicture(c.size, c.scale);
    session.Start();
    NoHelp opener;
    for (const char k : c.keys) session.Key({0, 0, static_cast<std::int16_t>(k)}, opener);
    session.HelpFailedLater(page);
    PixelImage expected(c.size);
    session.Render(expected.Buffer());
    EXPECT_TRUE(SamePixels(DecodePng(ReadFile(Path("box.png"))),
                           {reinterpret_cast<const std::uint8_t*>(expected.Data()),
                            static_cast<std::ptrdiff_t>(c.size.width) * 4, c.size.width,
                            c.size.height, expected.Order()}));
  }
}

TEST_F(RenderCommandTest, DashWritesThePngToStandardOutput) {
  const RenderRun run = Run({"--patterns", "5", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SamePixels(DecodePng(run.out), Drawn(1920, 1080, With({5}))->Pixels()));
  EXPECT_EQ(Entries(dir.path()), Names{"keep.png"});
}

TEST_F(RenderCommandTest, AllWritesTheWholeSetAndNothingElse) {
  const RenderRun run =
      Run({"--all", "pictures/small", "--size", "320x180", "--grid", "10", "--pen", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  Names expected;
  for (const NamedPicture& picture : AllPictures(10, 1)) {
    expected.push_back(picture.file_name);
    SCOPED_TRACE(picture.file_name);
    EXPECT_TRUE(FileShows(Path("pictures/small/" + picture.file_name), 320, 180, picture.state));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(Path("pictures/small")), expected);
  // The names say what the pictures show.
  std::vector<std::uint8_t> blue(320 * 180 * 4);
  for (std::size_t i = 0; i < blue.size(); i += 4) blue[i] = 128;
  EXPECT_TRUE(SamePixels(DecodePng(ReadFile(Path("pictures/small/colour-01-blue.png"))),
                         {blue.data(), 320 * 4, 320, 180, ChannelOrder::kBgra}));
  // The pixel check white at the top-left with black beside and below; the gradients' last band
  // full blue at the right; the levels black at the top-left and white at the bottom-right.
  const auto rgb = [this](const char* name, int x, int y) {
    const DecodedPng png = DecodePng(ReadFile(Path(std::string("pictures/small/") + name)));
    const std::size_t at = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 3;
    return png.rgb.size() < at + 3 ? -1
                                   : png.rgb[at] << 16 | png.rgb[at + 1] << 8 | png.rgb[at + 2];
  };
  EXPECT_EQ(rgb("pixels.png", 0, 0), 0xFFFFFF);
  EXPECT_EQ(rgb("pixels.png", 1, 0), 0);
  EXPECT_EQ(rgb("pixels.png", 0, 1), 0);
  EXPECT_EQ(rgb("pixels.png", 319, 179), 0xFFFFFF);
  EXPECT_EQ(rgb("gradients.png", 319, 179), 0x0000FF);
  EXPECT_EQ(rgb("gradients.png", 319, 0), 0xFFFFFF);
  EXPECT_EQ(rgb("levels.png", 0, 0), 0);
  EXPECT_EQ(rgb("levels.png", 319, 179), 0xFFFFFF);
  EXPECT_EQ(rgb("levels.png", 319, 89), 0x0F0F0F);
  EXPECT_EQ(rgb("levels.png", 0, 90), 0xF0F0F0);
}

// The whole set or nothing: one name taken by a directory stops the run before any file is
// written, whether the directory is empty or holds an older set, which stays as it was.
TEST_F(RenderCommandTest, AllWithOneNameBlockedWritesNothing) {
  const Args small = {"--size", "64x36", "--grid", "10"};
  for (const bool older_set : {false, true}) {
    SCOPED_TRACE(older_set ? "over an older set" : "into an empty directory");
    const std::string set = Path(older_set ? "older" : "empty");
    ASSERT_TRUE(fs::create_directories(set));
    if (older_set) {
      ASSERT_EQ(Run(Args{"--all", set, "--pen", "1"} + small).status, 0);
      ASSERT_TRUE(fs::remove(set + "/bars.png"));
    }
    ASSERT_TRUE(fs::create_directory(set + "/bars.png"));
    const std::map<std::string, std::string> before = Snapshot(set);

    const RenderRun run = Run(Args{"--all", set, "--pen", "3"} + small);
    EXPECT_EQ(run.status, 2);
    ExpectOneLine(run.err, "cannot write '" + set + "/bars.png': it is a directory");
    EXPECT_EQ(Snapshot(set), before);
  }

  // With the way clear, the older set is replaced whole and nothing else is left.
  ASSERT_TRUE(fs::remove(Path("older/bars.png")));
  const RenderRun run =
      Run({"--all", Path("older"), "--pen", "3", "--size", "64x36", "--grid", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::size_t files = 0;
  for (const NamedPicture& picture : AllPictures(10, 3)) {
    SCOPED_TRACE(picture.file_name);
    ++files;
    EXPECT_TRUE(FileShows(Path("older/" + picture.file_name), 64, 36, picture.state));
  }
  EXPECT_EQ(Snapshot(Path("older")).size(), files);
}

// A replaced file keeps its permissions, read-only included for root, who may write anything;
// anyone else is refused a read-only file, as when writing into it. A new file gets the umask's.
TEST_F(RenderCommandTest, ReplacedFileKeepsItsPermissions) {
  const bool root = geteuid() == 0;
  for (const mode_t mode : {0640, 0604, 0755, 0444}) {
    SCOPED_TRACE(mode);
    char name[32];
    std::snprintf(name, sizeof name, "mode-%o.png", static_cast<unsigned>(mode));
    ASSERT_TRUE(WriteFile(Path(name), kOldContent));
    ASSERT_EQ(chmod(Path(name).c_str(), mode), 0);
    const RenderRun run = RunHere({"--size", "16x16", "-o", name});
    if (mode == 0444 && !root) {
      EXPECT_EQ(run.status, 2);
      ExpectOneLine(run.err, "cannot write '" + std::string(name) + "': Permission denied");
      EXPECT_EQ(ReadFile(Path(name)), kOldContent);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(ReadFile(Path(name)), kOldContent);
    }
    EXPECT_EQ(ModeOf(Path(name)), mode);
  }

  const mode_t old_mask = umask(027);
  const RenderRun run = RunHere({"--size", "16x16", "-o", "new.png"});
  umask(old_mask);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ModeOf(Path("new.png")), 0640U);
}

// The reason given is the system's own, for the file asked for: /proc/version is there, so
// "No such file or directory" (the answer for any new name in /proc) would be false.
TEST_F(RenderCommandTest, SpecialFilesGiveTheTrueReason) {
  const RenderRun proc = Run({"--size", "16x16", "-o", "/proc/version"});
  EXPECT_EQ(proc.status, 2);
  ExpectOneLine(proc.err, geteuid() == 0
                              ? "cannot write '/proc/version': no new file can be made in '/proc'"
                              : "cannot write '/proc/version': Permission denied");

  // A device is written in place; this one is always full.
  const RenderRun full = Run({"--size", "16x16", "-o", "/dev/full"});
  EXPECT_EQ(full.status, 2);
  ExpectOneLine(full.err, "cannot write '/dev/full': No space left on device");
  EXPECT_EQ(Entries(dir.path()), Names{"keep.png"});
}

// A small tmpfs that the pictures overflow. Needs the right to mount; skipped without it.
class FullDiskTest : public RenderCommandTest {
 protected:
  void SetUp() override {
    RenderCommandTest::SetUp();
    mount_point = Path("disk");
    ASSERT_TRUE(fs::create_directory(mount_point));
    // 256 KiB: the small set fits (a page per file), and so do the first 4K pictures, but not
    // the 4K circles.
    if (mount("vistrel-render-test", mount_point.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno)
                   << "): run as root to test a full disk";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(mount_point.c_str(), MNT_DETACH);
    RenderCommandTest::TearDown();
  }

  std::string mount_point;
  bool mounted = false;
};

TEST_F(FullDiskTest, FullDiskLeavesEverythingAsItWasWithOneLineOfTheRealReason) {
  const Args big = {"--size", "3840x2160", "--grid", "10", "--pen", "3"};
  // Into a directory the run has to make: it goes again.
  RenderRun run = Run(Args{"--all", mount_point + "/new/set"} + big);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("vistrel-render: cannot write '" + mount_point + "/new/set/"))
      << run.err;
  EXPECT_TRUE(run.err.ends_with("': No space left on device\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(Snapshot(mount_point).empty());

  // Over an older set that fitted: left as it was.
  const std::string set = mount_point + "/set";
  run = Run({"--all", set, "--size", "64x36", "--grid", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<std::string, std::string> before = Snapshot(set);
  ASSERT_EQ(before.size(), AllPictures(10, 2).size());
  run = Run(Args{"--all", set} + big);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.ends_with("': No space left on device\n")) << run.err;
  EXPECT_EQ(Snapshot(set), before);

  // One file over an older one: the same.
  const std::string one = set + "/circles.png";
  run = Run({"--patterns", "4", "--size", "3840x2160", "-o", one});
  EXPECT_EQ(run.status, 2);
  ExpectOneLine(run.err, "cannot write '" + one + "': No space left on device");
  EXPECT_EQ(Snapshot(set), before);
}

// A pipe (or a device such as /dev/null) is written in place: renaming a finished file over it
// would replace it with a regular file.
TEST_F(RenderCommandTest, PipeIsWrittenInPlaceNotReplaced) {
  const std::string fifo = Path("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  RenderProcess process({"--size", "64x48", "--patterns", "1", "-o", fifo}, dir.path().string());
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool finished = false;
  while (std::chrono::steady_clock::now() < deadline) {
    char buffer[4096];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    } else if (finished) {
      break;
    } else {
      finished = process.Ended();
      if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  close(reader);
  const RenderRun run = process.Wait(std::chrono::seconds(1));
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
  EXPECT_TRUE(SamePixels(DecodePng(received), Drawn(64, 48, With({1}))->Pixels()));
}

TEST_F(RenderCommandTest, HelpAndVersion) {
  const RenderRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, RenderHelpText());
  EXPECT_TRUE(help.out.starts_with("Usage: vistrel-render ")) << help.out;
  EXPECT_TRUE(help.err.empty());

  const RenderRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vistrel-render " + std::string(kVistrelVersion) + "\n");
  EXPECT_EQ(Entries(dir.path()), Names{"keep.png"});
}
}  // namespace
