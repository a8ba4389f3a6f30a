// A machine that lacks what the program would like to find: the help folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "window_fixture.h"

namespace {

// F1 when the folder beside the program has no Help in it: the program does not look, it hands
// the path to the opener, and that is all.
class MissingHelpFolder : public WindowTest {};

TEST_F(MissingHelpFolder, F1StillHandsThePathToTheOpenerAndNothingElseHappens) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_FALSE(QDir(dir.path()).exists(QStringLiteral("Help")));
  fakes.app.directory = dir.path();
  const PatternState before = window->State();

  window->HandleKey(Untyped(kKeyF1, 0));

  // Fatal on a mismatch, because the next line indexes the first start.
  ASSERT_EQ(fakes.processes.starts.size(), 1U);
  EXPECT_EQ(fakes.processes.starts[0].arguments, QStringList{dir.path() + "/Help/Index.htm"});
  EXPECT_TRUE(fakes.messages.shown.empty());
  EXPECT_TRUE(window->State() == before);
  EXPECT_EQ(window->RedrawRequests(), 0);
  EXPECT_FALSE(window->Blink().HintVisible()) << "a started opener dismisses the hint";
  EXPECT_EQ(fakes.app.ended, 0);
}

}  // namespace
