#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "user_texts.h"
#include "window_fixture.h"

namespace {
using HelpLauncherTest = WindowTest;

// The wording is the core's own; here it is the path that matters, as the window built it.
QString FailureText(const QString& page) {
  return QString::fromStdString(HelpFailureText(page.toStdString()));
}

struct DirectoryCase {
  const char* name;
  QString directory;
  QString page;
};

// The page path is the reported directory with "/Help/Index.htm" glued on: nothing is trimmed,
// quoted or escaped, and no shell ever sees it.
const DirectoryCase kDirectories[] = {
    {"plain", QStringLiteral("/opt/vistrel"), QStringLiteral("/opt/vistrel/Help/Index.htm")},
    {"trailing separator", QStringLiteral("/opt/vistrel/"),
     QStringLiteral("/opt/vistrel//Help/Index.htm")},
    {"shell characters", QStringLiteral("/tmp/my tools/it's \"x\"; $(touch pwned) `id` & |"),
     QStringLiteral("/tmp/my tools/it's \"x\"; $(touch pwned) `id` & |/Help/Index.htm")},
    {"non-ASCII", QStringLiteral("/home/zoë/Prüfung"),
     QStringLiteral("/home/zoë/Prüfung/Help/Index.htm")},
};

TEST_F(HelpLauncherTest, F1HandsThePageToTheOpenerAsItsOnlyArgument) {
  for (const DirectoryCase& c : kDirectories) {
    SCOPED_TRACE(c.name);
    fakes.processes.starts.clear();
    fakes.app.directory = c.directory;
    window->HandleKey(Untyped(kKeyF1, 0));
    ASSERT_EQ(fakes.processes.starts.size(), 1U);
    EXPECT_EQ(fakes.processes.starts[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(fakes.processes.starts[0].arguments, QStringList{c.page});
    EXPECT_TRUE(fakes.messages.shown.empty());
  }
}

TEST_F(HelpLauncherTest, FailureNamesThePathAsBuilt) {
  fakes.processes.succeed = false;
  for (const DirectoryCase& c : kDirectories) {
    SCOPED_TRACE(c.name);
    fakes.messages.shown.clear();
    fakes.app.directory = c.directory;
    window->HandleKey(Untyped(kKeyF1, 0));
    ASSERT_EQ(fakes.messages.shown.size(), 1U);
    EXPECT_EQ(fakes.messages.shown[0].text, FailureText(c.page));
    EXPECT_EQ(fakes.messages.shown[0].caption, QStringLiteral("Vistrel"));
  }
}

TEST_F(HelpLauncherTest, F1WithAnyModifierStartsNothing) {
  const std::int16_t modifiers[] = {1, 2, 3, 4, 6, 7};  // Shift, Ctrl, Ctrl+Shift, Alt, ...
  fakes.processes.succeed = false;  // a start attempt would also show up as a box
  for (const std::int16_t shift : modifiers) {
    SCOPED_TRACE(shift);
    window->HandleKey(Untyped(kKeyF1, shift));
  }
  EXPECT_TRUE(fakes.processes.starts.empty());
  EXPECT_TRUE(fakes.messages.shown.empty());
}

TEST_F(HelpLauncherTest, SuccessDismissesTheHintWithoutRedrawing) {
  ASSERT_TRUE(window->Blink().HintVisible());
  ASSERT_TRUE(window->BlinkTimer().isActive());
  window->HandleKey(Untyped(kKeyF1, 0));
  EXPECT_EQ(fakes.processes.starts.size(), 1U);
  EXPECT_FALSE(window->Blink().HintVisible());
  EXPECT_FALSE(window->BlinkTimer().isActive());
  EXPECT_EQ(window->RedrawRequests(), 0);
}

// An opener that starts but soon fails (xdg-open finding no browser) is a failure too: the same
// box, once, and nothing else changes.
TEST_F(HelpLauncherTest, OpenerFailingSoonAfterStartingShowsTheSameBox) {
  fakes.app.directory = QStringLiteral("/opt/vistrel/");
  window->HandleKey(Typed('2'));
  const PatternState state = window->State();
  window->HandleKey(Untyped(kKeyF1, 0));
  ASSERT_EQ(fakes.processes.starts.size(), 1U);
  EXPECT_TRUE(fakes.messages.shown.empty()) << "nothing is known yet";

  fakes.processes.starts[0].failed_soon();
  ASSERT_EQ(fakes.messages.shown.size(), 1U);
  EXPECT_EQ(fakes.messages.shown[0].text,
            FailureText(QStringLiteral("/opt/vistrel//Help/Index.htm")));
  EXPECT_EQ(fakes.messages.shown[0].caption, QStringLiteral("Vistrel"));
  EXPECT_EQ(window->State(), state);
}

struct BlinkSnapshot {
  bool visible;
  bool blink_hidden;
  std::int16_t blink_count;
  bool timer_running;
  bool operator==(const BlinkSnapshot&) const = default;
};

BlinkSnapshot Snapshot(const PatternWindow& w) {
  return {w.Blink().HintVisible(), w.Blink().Hidden(), w.Blink().ReShows(),
          w.BlinkTimer().isActive()};
}

// A failed start ends the key handling before the hint is dismissed: in whichever phase of
// the blink it comes, the blink carries on as if the key had not been pressed.
TEST_F(HelpLauncherTest, FailureLeavesTheBlinkRunningToItsEnd) {
  for (int ticks_before = 0; ticks_before < 3; ++ticks_before) {
    SetUp();
    SCOPED_TRACE(ticks_before);
    fakes.processes.succeed = false;
    fakes.messages.shown.clear();
    for (int i = 0; i < ticks_before; ++i) window->OnBlinkTick();
    const BlinkSnapshot before = Snapshot(*window);
    const int frames = window->FramesRendered();

    window->HandleKey(Untyped(kKeyF1, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(fakes.messages.shown.size(), 1U);
    EXPECT_EQ(Snapshot(*window), before);
    EXPECT_EQ(window->BlinkTimer().interval(), 800);
    EXPECT_EQ(window->RedrawRequests(), 0);
    EXPECT_EQ(window->FramesRendered(), frames);

    // The remaining ticks still blink, and the third one from start-up ends it for good.
    for (int tick = ticks_before + 1; tick <= 3; ++tick) {
      EXPECT_TRUE(window->BlinkTimer().isActive()) << "before tick " << tick;
      window->OnBlinkTick();
      EXPECT_EQ(window->Blink().HintVisible(), tick == 2) << "after tick " << tick;
    }
    EXPECT_FALSE(window->BlinkTimer().isActive());
  }
}

TEST_F(HelpLauncherTest, FailureLeavesThePictureAsItWas) {
  window->HandleKey(Typed('1'));
  window->HandleKey(Typed('4'));
  const QImage before = window->Picture();
  const PatternState state = window->State();
  const int redraws = window->RedrawRequests();
  const int frames = window->FramesRendered();

  fakes.processes.succeed = false;
  window->HandleKey(Untyped(kKeyF1, 0));
  QCoreApplication::processEvents();

  EXPECT_EQ(fakes.messages.shown.size(), 1U);
  EXPECT_EQ(window->RedrawRequests(), redraws);
  EXPECT_EQ(window->FramesRendered(), frames);
  EXPECT_EQ(window->State().PatternOn, state.PatternOn);
  EXPECT_EQ(window->Picture(), before);
}

// Through the toolkit's own key event, as the user's F1 arrives: one start per press, none for
// the release, and Shift+F1 still starts nothing.
TEST_F(HelpLauncherTest, RealKeyEvents) {
  QTest::keyClick(window.get(), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(fakes.processes.starts.empty());

  QTest::keyClick(window.get(), Qt::Key_F1);
  ASSERT_EQ(fakes.processes.starts.size(), 1U);
  EXPECT_EQ(fakes.processes.starts[0].program, QStringLiteral("xdg-open"));
  EXPECT_EQ(fakes.processes.starts[0].arguments,
            QStringList{QStringLiteral("/opt/vistrel/Help/Index.htm")});

  fakes.processes.succeed = false;
  QTest::keyClick(window.get(), Qt::Key_F1);
  EXPECT_EQ(fakes.processes.starts.size(), 2U);
  ASSERT_EQ(fakes.messages.shown.size(), 1U);
  EXPECT_EQ(fakes.messages.shown[0].text,
            FailureText(QStringLiteral("/opt/vistrel/Help/Index.htm")));
}
}  // namespace
