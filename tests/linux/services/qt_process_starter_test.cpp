/*
 * Starts real child processes, small shell scripts in a temporary directory, to pin down which
 * endings QtProcessStarter reports as failures. The watch period given to the constructor limits
 * how long an ending still counts. Reports arrive through the event loop, so the tests wait with
 * QTest::qWait rather than sleeping.
 */
#include "qt_process_starter.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

namespace {
using namespace std::chrono_literals;

// Openers played by small scripts; the watch period is shortened so that "later" comes soon.
class QtProcessStarterTest : public ::testing::Test {
 protected:
  QString Script(const char* name, const char* body) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("#!/bin/sh\n") + body + "\n");
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file that is
    // still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  // Runs the event loop until the script has surely ended, counting failure reports.
  int FailuresAfter(QtProcessStarter& starter, const QString& program,
                    std::chrono::milliseconds wait) {
    // The callback holds a reference to this local, so the wait must outlast the script; a report
    // after the return would write to a dead variable.
    int failures = 0;
    EXPECT_TRUE(starter.Start(program, {QStringLiteral("/opt/vistrel/Help/Index.htm")},
                              [&failures] { ++failures; }));
    QTest::qWait(static_cast<int>(wait.count()));
    return failures;
  }

  QTemporaryDir dir;
};

// A non-zero exit status and death by a signal both count, and one starter can run several
// programs in turn.
TEST_F(QtProcessStarterTest, AFailureSoonAfterTheStartIsReportedOnce) {
  QtProcessStarter starter(5s);
  EXPECT_EQ(FailuresAfter(starter, Script("fails", "exit 3"), 500ms), 1);
  EXPECT_EQ(FailuresAfter(starter, Script("crashes", "kill -9 $$"), 500ms), 1);
}

TEST_F(QtProcessStarterTest, SuccessIsNotAFailure) {
  QtProcessStarter starter(5s);
  // The script ends after 1 s, well inside the 5 s watch, so the zero comes from its exit status
  // and not from an expired watch.
  EXPECT_EQ(FailuresAfter(starter, Script("slow", "sleep 1; exit 0"), 1500ms), 0);
}

TEST_F(QtProcessStarterTest, AFailureAfterTheWatchIsLeftAlone) {
  // The watch is over at 300 ms, the script fails at 1 s, and the test listens until 1.5 s.
  QtProcessStarter starter(300ms);
  EXPECT_EQ(FailuresAfter(starter, Script("late", "sleep 1; exit 1"), 1500ms), 0);
}

TEST_F(QtProcessStarterTest, TheArgumentReachesTheProgramAsOneWordWithNoShell) {
  // The script writes the argument count and then each argument followed by a bar, so one intact
  // argument reads "1|...|". A shell would split the path at its spaces and expand the $(...) and
  // backquotes.
  const QString out = dir.filePath(QStringLiteral("argv"));
  const QString program =
      Script("record", ("printf '%s|' \"$#\" \"$@\" > '" + out.toStdString() + "'").c_str());
  QtProcessStarter starter(5s);
  const QString page = QStringLiteral("/tmp/my tools/$(touch pwned) `id`; x/Help/Index.htm");
  ASSERT_TRUE(starter.Start(program, {page}, [] {}));
  for (QDeadlineTimer deadline(5000); !QFile::exists(out) && !deadline.hasExpired();) {
    QTest::qWait(20);
  }
  // The redirection creates the file before printf fills it, so its existence alone does not mean
  // the text is there.
  QTest::qWait(100);
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("1|") + page + QStringLiteral("|"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST_F(QtProcessStarterTest, AMissingProgramCannotBeStarted) {
  QtProcessStarter starter;
  bool reported = false;
  // A failed start is told by the return value alone; the callback stays silent, so the caller
  // does not handle one failure twice.
  EXPECT_FALSE(starter.Start(dir.filePath(QStringLiteral("no-such-opener")), {},
                             [&reported] { reported = true; }));
  QTest::qWait(100);
  EXPECT_FALSE(reported);
}
}  // namespace
