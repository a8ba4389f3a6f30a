#include "session.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "raster_surface.h"

namespace {
// An opener that starts, or fails with the page's path; it counts its calls.
class FakeOpener final : public HelpOpener {
 public:
  explicit FakeOpener(bool starts = true) : starts_(starts) {}
  std::optional<std::string> Open() override {
    ++calls;
    if (starts_) return std::nullopt;
    return std::string("/opt/vistrel/Help/Index.htm");
  }
  int calls = 0;

 private:
  bool starts_;
};

KeyStroke Char(char c) { return {0, 0, static_cast<std::int16_t>(c)}; }
const KeyStroke kF1{kKeyF1, 0, std::nullopt};

Session Started(PixelSize picture = {320, 200}) {
  Session session;
  session.SetPicture(picture, 1.0);
  session.Start();
  return session;
}

TEST(SessionKeys, HelpFailureKeepsTheHintUnlessACharacterWasTyped) {
  struct Case {
    const char* name;
    bool opener_starts;
    KeyStroke stroke;
    bool hint_after;
    bool failure;
  };
  const Case cases[] = {
      {"started", true, kF1, false, false},
      {"failed", false, kF1, true, true},
      // A platform that reports a character with F1 counts it as a key of its own.
      {"failed_with_a_character", false, {kKeyF1, 0, std::int16_t{'x'}}, false, true},
      {"shift_f1_asks_for_nothing", false, {kKeyF1, kShiftMask, std::nullopt}, false, false},
  };
  for (const Case& c : cases) {
    Session session = Started();
    FakeOpener opener(c.opener_starts);
    const SessionEffects effects = session.Key(c.stroke, opener);
    EXPECT_EQ(session.HintVisible(), c.hint_after) << c.name;
    EXPECT_EQ(session.BlinkRunning(), c.hint_after)
        << c.name << ": the blink goes on with the hint";
    EXPECT_EQ(effects.TextChanged, !c.hint_after) << c.name;
    EXPECT_EQ(effects.HelpFailure.has_value(), c.failure) << c.name;
    if (c.failure) {
      EXPECT_EQ(*effects.HelpFailure,
                (MessageBoxText{"Vistrel",
                                "Couldn't start your Internet Browser. In order to get help on "
                                "Vistrel open the File: '/opt/vistrel/Help/Index.htm'."}));
    }
  }
}

TEST(SessionKeys, QuitEndsTheSessionWithoutDrawing) {
  Session session = Started();
  FakeOpener opener;
  session.Key(Char('1'), opener);
  const SessionEffects quit = session.Key(Char('q'), opener);
  EXPECT_TRUE(quit.Quit);
  EXPECT_FALSE(quit.Redraw);
  EXPECT_TRUE(session.Ended());
  // Keys already queued behind q change nothing, and F1 opens nothing.
  EXPECT_EQ(session.Key(Char('2'), opener), SessionEffects{});
  EXPECT_EQ(session.Key(kF1, opener), SessionEffects{});
  EXPECT_EQ(opener.calls, 0);
  EXPECT_FALSE(session.State().PatternOn[2]);
  EXPECT_FALSE(session.HelpFailedLater("/x").HelpFailure.has_value());
}

TEST(SessionKeys, QuitInAPageLeavesFullScreenAndTheRunGoesOn) {
  Session session(QuitMeaning::kLeaveFullScreen);
  session.SetPicture({320, 200}, 1.0);
  session.Start();
  FakeOpener opener;
  session.Key(Char('1'), opener);
  const SessionEffects quit = session.Key(Char('q'), opener);
  EXPECT_TRUE(quit.Quit);
  EXPECT_FALSE(quit.Redraw);
  EXPECT_FALSE(session.Ended());
  EXPECT_TRUE(session.Key(Char('2'), opener).Redraw);
  EXPECT_TRUE(session.State().PatternOn[1]);
  EXPECT_TRUE(session.State().PatternOn[2]);
}

TEST(SessionKeys, EveryKeyDismissesTheHintOnceAndOnlyChangesRedraw) {
  Session session = Started();
  FakeOpener opener;
  const SessionEffects first = session.Key(Char('x'), opener);
  EXPECT_TRUE(first.TextChanged) << "a key without a command still removes the hint";
  EXPECT_FALSE(first.Redraw);
  const SessionEffects second = session.Key(Char('1'), opener);
  EXPECT_FALSE(second.TextChanged);
  EXPECT_TRUE(second.Redraw);
  EXPECT_FALSE(session.Key(Char('1'), opener).Redraw) << "1 twice draws nothing new";
  session.Tick();
  EXPECT_FALSE(session.HintVisible()) << "a tick never brings a dismissed hint back";
}

TEST(SessionBlink, ShownHiddenShownGoneWithATextChangeAtEachStep) {
  Session session = Started();
  std::vector<bool> shown;
  std::vector<bool> changed;
  while (session.BlinkRunning()) {
    changed.push_back(session.Tick().TextChanged);
    shown.push_back(session.HintVisible());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(changed, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(session.TextAreas().empty());
}

TEST(SessionBlink, ClickDismissesOnceAndTheLateHelpFailureKeepsTheBlink) {
  Session session = Started();
  EXPECT_TRUE(session.HelpFailedLater("/p/Help/Index.htm").HelpFailure.has_value());
  EXPECT_TRUE(session.HintVisible());
  EXPECT_TRUE(session.Click().TextChanged);
  EXPECT_FALSE(session.Click().TextChanged);
  EXPECT_FALSE(session.BlinkRunning());
}

TEST(SessionText, ANewSizeOrDensityIsANewPicture) {
  Session session = Started({320, 200});
  EXPECT_FALSE(session.SetPicture({320, 200}, 1.0).Redraw);
  const int height = session.Overlay().HintArea().bottom - session.Overlay().HintArea().top;
  EXPECT_TRUE(session.SetPicture({320, 200}, 1.5).Redraw) << "the text grows";
  EXPECT_GT(session.Overlay().HintArea().bottom - session.Overlay().HintArea().top, height);
  EXPECT_TRUE(session.SetPicture({480, 300}, 1.5).Redraw);
}

TEST(SessionText, NoticeAndPromptComeAndGoAsTextChanges) {
  Session session = Started();
  EXPECT_TRUE(session.SetNotice("Not exact.").TextChanged);
  EXPECT_FALSE(session.SetNotice("Not exact.").TextChanged);
  EXPECT_EQ(session.TextAreas().size(), 2U) << "notice and hint";
  EXPECT_TRUE(session.SetFullScreenPrompt(true).TextChanged);
  EXPECT_EQ(session.TextAreas().size(), 3U);
  session.Click();
  EXPECT_EQ(session.TextAreas().size(), 1U) << "the prompt goes with the hint";
  EXPECT_FALSE(session.SetFullScreenPrompt(false).TextChanged);
  EXPECT_TRUE(session.SetNotice(std::nullopt).TextChanged);
  EXPECT_TRUE(session.TextAreas().empty());
}

// The picture outside the text is the patterns' alone; inside a shown strip it is black with red
// text; any band of it is the whole picture's pixels.
TEST(SessionRender, TextOverPatternsAndBandsAgree) {
  struct Case {
    PixelSize size;
    const char* keys;  // typed after the start; any of them dismisses the hint
    std::size_t strips;
  };
  const Case cases[] = {
      {{320, 200}, "", 2},
      {{1921, 1081}, "", 2},
      {{1921, 1081}, "5", 1},
      {{77, 41}, "6", 1},
  };
  for (const Case& c : cases) {
    Session session = Started(c.size);
    session.SetNotice("Your desktop scales this screen by 175 %.");
    FakeOpener opener;
    for (const char* k = c.keys; *k != '\0'; ++k) session.Key(Char(*k), opener);
    PixelImage whole(c.size);
    session.Render(whole.Buffer());

    PixelImage patterns_only(c.size);
    RasterSurface surface(c.size);
    surface.Bind(patterns_only.Buffer());
    ReDraw(session.State(), surface);

    const std::vector<PixelRect> areas = session.TextAreas();
    ASSERT_EQ(areas.size(), c.strips);
    const auto in_text = [&](int x, int y) {
      for (const PixelRect& r : areas) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
      }
      return false;
    };
    int red = 0;
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < c.size.width; ++x) {
        const std::uint32_t p = whole.Pixel(x, y);
        if (!in_text(x, y)) {
          ASSERT_EQ(p, patterns_only.Pixel(x, y)) << x << "," << y;
        } else {
          ASSERT_EQ(p & 0xFFFF, 0U) << "only red on black in the strips, at " << x << "," << y;
          red += ((p >> 16) & 0xFF) != 0 ? 1 : 0;
        }
      }
    }
    EXPECT_GT(red, 20) << "the text is drawn";

    // A band at an odd origin across the strips.
    const PixelPoint origin{c.size.width / 3 + 1, 3};
    PixelImage band(PixelSize{c.size.width / 2, c.size.height - 5});
    session.Render(band.Buffer(), origin);
    for (int y = 0; y < band.Size().height; ++y) {
      for (int x = 0; x < band.Size().width; ++x) {
        ASSERT_EQ(band.Pixel(x, y), whole.Pixel(origin.x + x, origin.y + y)) << x << "," << y;
      }
    }
  }
}
}  // namespace
