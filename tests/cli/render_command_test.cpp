// vistrel-render as a program: its exit status, its messages and the files it leaves behind.
#include "render_command.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render_options.h"
#include "run_render.h"
#include "vistrel_version.h"

namespace {
const QByteArray kOldContent = "an older picture";

// Every entry of a directory, hidden ones too, with the content of each file: what a failed run
// must leave exactly as it was.
std::map<QString, QByteArray> Snapshot(const QString& directory) {
  std::map<QString, QByteArray> entries;
  for (const QFileInfo& info : QDir(directory).entryInfoList(
           QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    QFile file(info.filePath());
    entries[info.fileName()] =
        info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>");
  }
  return entries;
}

mode_t ModeOf(const QString& path) {
  struct stat info {};
  return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// One line, starting with the program's name: the whole of a refusal on standard error.
void ExpectOneLine(const QByteArray& err, const std::string& line) {
  EXPECT_EQ(err.toStdString(), "vistrel-render: " + line + "\n");
}

class RenderCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile keep(Path("keep.png"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write(kOldContent);
  }

  void TearDown() override { QDir::setCurrent(initial_directory); }

  // The whole command in this process, in the test's directory: much quicker than starting the
  // program for each of many cases. main() only hands its arguments on.
  RenderRun RunHere(const QStringList& args) {
    QDir::setCurrent(dir.path());
    std::vector<std::string> list;
    for (const QString& a : args) list.push_back(a.toStdString());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    RenderRun run;
    run.status = RunRenderCommand(list, out, err);
    run.out = ReadBack(out);
    run.err = ReadBack(err);
    QDir::setCurrent(initial_directory);
    return run;
  }

  static QByteArray ReadBack(std::FILE* file) {
    QByteArray bytes;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, static_cast<qsizetype>(n));
    }
    std::fclose(file);
    return bytes;
  }

  void ExpectRefused(const RenderRun& run, const std::string& message) {
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(err.starts_with("vistrel-render: " + message)) << err;
    EXPECT_TRUE(err.ends_with("\n") && err.find('\n') == err.size() - 1) << "one line: " << err;
    EXPECT_EQ(Entries(), QStringList{"keep.png"});
    EXPECT_EQ(Content("keep.png"), kOldContent);
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Entries() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  QByteArray Content(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  const QString initial_directory = QDir::currentPath();
};

struct BadCase {
  QStringList args;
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
      {{"--pen", "0", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '0'"},
      {{"--pen", "11", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '11'"},
      {{"--pen", "2.5", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '2.5'"},
      {{"--grid", "1", "-o", "keep.png"}, "--grid must be a whole number from 2 to 60, not '1'"},
      {{"--grid=61", "-o", "keep.png"}, "--grid must be a whole number from 2 to 60, not '61'"},
      {{"--color", "16", "-o", "keep.png"},
       "--color must be a whole number from 0 to 15, not '16'"},
      {{"--colour", "-1", "-o", "keep.png"},
       "--color must be a whole number from 0 to 15, not '-1'"},
      {{"--patterns", "7", "-o", "keep.png"},
       "--patterns takes numbers from 1 to 6 separated by commas, or 'none', not '7'"},
      {{"--patterns", "1,,4", "-o", "keep.png"},
       "--patterns takes numbers from 1 to 6 separated by commas, or 'none', not '1,,4'"},
      {{"--patterns", "14", "-o", "keep.png"},
       "--patterns takes numbers from 1 to 6 separated by commas, or 'none', not '14'"},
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
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ExpectRefused(RunHere(c.args), c.message);
  }
}

TEST_F(RenderCommandTest, ProgramRefusesWithStatusTwo) {
  const BadCase cases[] = {
      {{"--pen", "11", "-o", "keep.png"}, "--pen must be a whole number from 1 to 10, not '11'"},
      {{"-o", "missing/out.png"}, "cannot write 'missing/out.png': "},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ExpectRefused(RunVistrelRender(c.args, dir.path()), c.message);
  }
}

TEST_F(RenderCommandTest, UnwritableDirectoryIsRefusedAndLeftEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
  ASSERT_EQ(chmod(QFile::encodeName(Path("locked")).constData(), 0555), 0);
  for (const QStringList& args :
       {QStringList{"-o", "locked/out.png"}, QStringList{"--all", "locked", "--size", "16x16"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const RenderRun run = RunVistrelRender(args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.startsWith("vistrel-render: cannot write 'locked/")) << run.err.data();
    EXPECT_TRUE(QDir(Path("locked")).isEmpty());
  }
  chmod(QFile::encodeName(Path("locked")).constData(), 0755);
}

// The README's first example, end to end: the options reach the picture, and the file is exactly
// what the renderer drew (PNG is lossless); an existing file is replaced whole.
TEST_F(RenderCommandTest, WritesThePictureOfTheGivenOptions) {
  const RenderRun run = RunVistrelRender({"--size", "3840x2160", "--patterns", "1,4", "--pen", "3",
                                          "--grid", "7", "--color", "3", "-o", "keep.png"},
                                         dir.path());
  ASSERT_EQ(run.status, 0) << run.err.data();
  EXPECT_TRUE(run.err.isEmpty()) << run.err.data();
  EXPECT_TRUE(run.out.isEmpty());
  PatternState state;
  state.PatternOn[1] = state.PatternOn[4] = true;
  state.GridCount = 7;
  state.ColourIndex = 3;
  state.PenWidth = 3;
  EXPECT_TRUE(SamePixels(QImage(Path("keep.png"), "png"), RenderPicture(3840, 2160, state)));
  EXPECT_EQ(Entries(), QStringList{"keep.png"}) << "no temporary file left";
}

TEST_F(RenderCommandTest, DashWritesThePngToStandardOutput) {
  const RenderRun run = RunVistrelRender({"--patterns", "5", "-o", "-"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err.data();
  PatternState bars;
  bars.PatternOn[5] = true;
  EXPECT_TRUE(SamePixels(QImage::fromData(run.out, "png"), RenderPicture(1920, 1080, bars)));
  EXPECT_EQ(Entries(), QStringList{"keep.png"});
}

TEST_F(RenderCommandTest, AllWritesTheWholeSetAndNothingElse) {
  const RenderRun run = RunVistrelRender(
      {"--all", "pictures/small", "--size", "320x180", "--grid", "10", "--pen", "1"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err.data();
  QStringList expected;
  for (const NamedPicture& picture : AllPictures(10, 1)) {
    const QString name = QString::fromStdString(picture.file_name);
    expected << name;
    SCOPED_TRACE(picture.file_name);
    EXPECT_TRUE(SamePixels(QImage(Path("pictures/small/" + name), "png"),
                           RenderPicture(320, 180, picture.state)));
  }
  expected.sort();
  EXPECT_EQ(QDir(Path("pictures/small")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            expected);
  // The names say what the pictures show.
  QImage blue(320, 180, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 128));
  EXPECT_TRUE(SamePixels(QImage(Path("pictures/small/colour-01-blue.png")), blue));
}

// The whole set or nothing: one name taken by a directory stops the run before any file is
// written, whether the directory is empty or holds an older set, which stays as it was.
TEST_F(RenderCommandTest, AllWithOneNameBlockedWritesNothing) {
  const QStringList small = {"--size", "64x36", "--grid", "10"};
  for (const bool older_set : {false, true}) {
    SCOPED_TRACE(older_set ? "over an older set" : "into an empty directory");
    const QString set = Path(older_set ? "older" : "empty");
    ASSERT_TRUE(QDir().mkpath(set));
    if (older_set) {
      ASSERT_EQ(
          RunVistrelRender(QStringList{"--all", set, "--pen", "1"} + small, dir.path()).status, 0);
      ASSERT_TRUE(QFile::remove(set + "/bars.png"));
    }
    ASSERT_TRUE(QDir(set).mkdir("bars.png"));
    const std::map<QString, QByteArray> before = Snapshot(set);

    const RenderRun run =
        RunVistrelRender(QStringList{"--all", set, "--pen", "3"} + small, dir.path());
    EXPECT_EQ(run.status, 2);
    ExpectOneLine(run.err, "cannot write '" + set.toStdString() + "/bars.png': it is a directory");
    EXPECT_EQ(Snapshot(set), before);
  }

  // With the way clear, the older set is replaced whole and nothing else is left.
  ASSERT_TRUE(QDir(Path("older")).rmdir("bars.png"));
  const RenderRun run = RunVistrelRender(
      {"--all", Path("older"), "--pen", "3", "--size", "64x36", "--grid", "10"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err.data();
  std::size_t files = 0;
  for (const NamedPicture& picture : AllPictures(10, 3)) {
    SCOPED_TRACE(picture.file_name);
    ++files;
    EXPECT_TRUE(SamePixels(QImage(Path("older/" + QString::fromStdString(picture.file_name))),
                           RenderPicture(64, 36, picture.state)));
  }
  EXPECT_EQ(Snapshot(Path("older")).size(), files);
}

// A replaced file keeps its permissions, read-only included for root, who may write anything;
// anyone else is refused a read-only file, as when writing into it. A new file gets the umask's.
TEST_F(RenderCommandTest, ReplacedFileKeepsItsPermissions) {
  const bool root = geteuid() == 0;
  for (const mode_t mode : {0640, 0604, 0755, 0444}) {
    SCOPED_TRACE(mode);
    const QString name = QString("mode-%1.png").arg(mode, 0, 8);
    {
      QFile file(Path(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(kOldContent);
    }
    ASSERT_EQ(chmod(QFile::encodeName(Path(name)).constData(), mode), 0);
    const RenderRun run = RunHere({"--size", "16x16", "-o", name});
    if (mode == 0444 && !root) {
      EXPECT_EQ(run.status, 2);
      ExpectOneLine(run.err, "cannot write '" + name.toStdString() + "': Permission denied");
      EXPECT_EQ(Content(name), kOldContent);
    } else {
      EXPECT_EQ(run.status, 0) << run.err.data();
      EXPECT_NE(Content(name), kOldContent);
    }
    EXPECT_EQ(ModeOf(Path(name)), mode);
  }

  const mode_t old_mask = umask(027);
  const RenderRun run = RunHere({"--size", "16x16", "-o", "new.png"});
  umask(old_mask);
  EXPECT_EQ(run.status, 0) << run.err.data();
  EXPECT_EQ(ModeOf(Path("new.png")), 0640U);
}

// The reason given is the system's own, for the file asked for: /proc/version is there, so
// "No such file or directory" (the answer for any new name in /proc) would be false.
TEST_F(RenderCommandTest, SpecialFilesGiveTheTrueReason) {
  const RenderRun proc = RunVistrelRender({"--size", "16x16", "-o", "/proc/version"}, dir.path());
  EXPECT_EQ(proc.status, 2);
  ExpectOneLine(proc.err, geteuid() == 0
                              ? "cannot write '/proc/version': no new file can be made in '/proc'"
                              : "cannot write '/proc/version': Permission denied");

  // A device is written in place; this one is always full.
  const RenderRun full = RunVistrelRender({"--size", "16x16", "-o", "/dev/full"}, dir.path());
  EXPECT_EQ(full.status, 2);
  ExpectOneLine(full.err, "cannot write '/dev/full': No space left on device");
  EXPECT_EQ(Entries(), QStringList{"keep.png"});
}

// A small tmpfs that the pictures overflow. Needs the right to mount; skipped without it.
class FullDiskTest : public RenderCommandTest {
 protected:
  void SetUp() override {
    RenderCommandTest::SetUp();
    mount_point = Path("disk");
    ASSERT_TRUE(QDir().mkdir(mount_point));
    // 256 KiB: the small set fits (a page per file), and so do the first 4K pictures, but not
    // the 4K circles.
    if (mount("vistrel-render-test", QFile::encodeName(mount_point).constData(), "tmpfs", 0,
              "size=256k,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno)
                   << "): run as root to test a full disk";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(QFile::encodeName(mount_point).constData(), MNT_DETACH);
    RenderCommandTest::TearDown();
  }

  QString mount_point;
  bool mounted = false;
};

TEST_F(FullDiskTest, FullDiskLeavesEverythingAsItWasWithOneLineOfTheRealReason) {
  const QStringList big = {"--size", "3840x2160", "--grid", "10", "--pen", "3"};
  // Into a directory the run has to make: it goes again.
  RenderRun run =
      RunVistrelRender(QStringList{"--all", mount_point + "/new/set"} + big, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("vistrel-render: cannot write '" + QFile::encodeName(mount_point) +
                                 "/new/set/"))
      << run.err.data();
  EXPECT_TRUE(run.err.endsWith("': No space left on device\n")) << run.err.data();
  EXPECT_EQ(run.err.count('\n'), 1) << run.err.data();
  EXPECT_TRUE(Snapshot(mount_point).empty());

  // Over an older set that fitted: left as it was.
  const QString set = mount_point + "/set";
  run = RunVistrelRender({"--all", set, "--size", "64x36", "--grid", "10"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err.data();
  const std::map<QString, QByteArray> before = Snapshot(set);
  ASSERT_EQ(before.size(), AllPictures(10, 2).size());
  run = RunVistrelRender(QStringList{"--all", set} + big, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.endsWith("': No space left on device\n")) << run.err.data();
  EXPECT_EQ(Snapshot(set), before);

  // One file over an older one: the same.
  const QString one = set + "/circles.png";
  run = RunVistrelRender({"--patterns", "4", "--size", "3840x2160", "-o", one}, dir.path());
  EXPECT_EQ(run.status, 2);
  ExpectOneLine(run.err, "cannot write '" + one.toStdString() + "': No space left on device");
  EXPECT_EQ(Snapshot(set), before);
}

// A pipe (or a device such as /dev/null) is written in place: renaming a finished file over it
// would replace it with a regular file.
TEST_F(RenderCommandTest, PipeIsWrittenInPlaceNotReplaced) {
  const QByteArray fifo = QFile::encodeName(Path("pipe.png"));
  ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
  const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VISTREL_RENDER_PATH),
                {"--size", "64x48", "--patterns", "1", "-o", Path("pipe.png")});
  QByteArray received;
  const QDeadlineTimer deadline(60'000);
  bool finished = false;
  while (!deadline.hasExpired()) {
    char buffer[4096];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) {
      received.append(buffer, n);
    } else if (finished) {
      break;
    } else {
      finished = process.waitForFinished(10);
    }
  }
  close(reader);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().data();
  struct stat info {};
  ASSERT_EQ(stat(fifo.constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
  PatternState grid;
  grid.PatternOn[1] = true;
  EXPECT_TRUE(SamePixels(QImage::fromData(received, "png"), RenderPicture(64, 48, grid)));
}

TEST_F(RenderCommandTest, HelpAndVersion) {
  const RenderRun help = RunVistrelRender({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: vistrel-render ")) << help.out.data();
  EXPECT_TRUE(help.err.isEmpty());

  const RenderRun version = RunVistrelRender({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.toStdString(), "vistrel-render " + std::string(kVistrelVersion) + "\n");
  EXPECT_EQ(Entries(), QStringList{"keep.png"});
}
}  // namespace
