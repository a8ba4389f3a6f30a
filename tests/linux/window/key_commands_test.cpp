#include <gtest/gtest.h>

#include <QTest>

#include "window_fixture.h"

namespace {
// What each key does to the state is ApplyKey's table; here, what the window makes of it.
using KeyCommandTest = WindowTest;

TEST_F(KeyCommandTest, EveryKeyRemovesTheHintEvenWithoutACommand) {
  const KeyStroke keys[] = {Typed('x'), Untyped(65, 0),
                            Untyped(kKeyDigit1, kCtrlMask | kShiftMask)};
  for (const KeyStroke& key : keys) {
    SetUp();
    window->HandleKey(key);
    EXPECT_FALSE(window->Blink().HintVisible());
    EXPECT_FALSE(window->BlinkTimer().isActive());
    EXPECT_EQ(window->RedrawRequests(), 0);
  }
}

TEST_F(KeyCommandTest, ABurstOfKeysCostsOneFrame) {
  const int frames = window->FramesRendered();
  for (const char c : {'1', '4', '+', ']', '5', '6'}) window->HandleKey(Typed(c));
  EXPECT_EQ(window->RedrawRequests(), 6);
  window->Picture();
  EXPECT_EQ(window->FramesRendered(), frames + 1);
}

TEST_F(KeyCommandTest, QEndsTheProgramAtOnceAndLaterKeysDoNothing) {
  window->HandleKey(Typed('q'));
  EXPECT_EQ(fakes.app.ended, 1);
  window->HandleKey(Typed('1'));
  window->HandleKey(Typed('Q'));
  EXPECT_EQ(fakes.app.ended, 1);
  EXPECT_EQ(window->RedrawRequests(), 0);
  EXPECT_FALSE(window->State().PatternOn[1]) << "nothing after the quit";
}

// Real key events through the toolkit, with no native scan codes (the offscreen platform).
TEST_F(KeyCommandTest, ToolkitKeysReachTheCommands) {
  QTest::keyClick(window.get(), Qt::Key_2);
  QTest::keyClick(window.get(), Qt::Key_Plus, Qt::NoModifier);
  QTest::keyClick(window.get(), Qt::Key_BracketRight);
  EXPECT_TRUE(window->State().PatternOn[2]);
  EXPECT_EQ(window->State().PenWidth, 3);
  EXPECT_EQ(window->State().GridCount, 21);
  QTest::keyClick(window.get(), Qt::Key_At, Qt::ShiftModifier);  // shift+2 on a US layout
  EXPECT_FALSE(window->State().PatternOn[2]);
}
}  // namespace
