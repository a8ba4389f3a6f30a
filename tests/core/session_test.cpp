/*
 * Drives a Session with keys, clicks, ticks and new picture sizes as a front end would, and checks
 * the SessionEffects that come back together with the state, text areas and pixels that follow.
 * SetPicture and Start come before the events, and a FakeOpener decides whether opening help
 * works. By default a help failure is handed to the caller in HelpFailure. Sessions made with
 * MessageBoxDrawing::kInPicture open a box of their own instead, which holds back keys and clicks
 * until it is closed. The rendering tests require a part painted at an offset to match the same
 * part of the whole picture.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pixel_difference.h"
#include "raster_surface.h"

namespace {
// An opener that starts, or fails with the page's path; it counts its calls.
class FakeOpener final : public HelpOpener {
 public:
  explicit FakeOpener(bool starts = true) : starts_(starts) {}
  // An empty result means that help started; a string is the path of the page that could not be
  // opened. Failed attempts are counted too.
  std::optional<std::string> Open() override {
    ++calls;
    if (starts_) return std::nullopt;
    return std::string("/opt/vistrel/Help/Index.htm");
  }
  int calls = 0;

 private:
  bool starts_;
};

// A stroke known by its character alone, with key code and shift mask 0.
KeyStroke Char(char c) { return {0, 0, static_cast<std::int16_t>(c)}; }
// Carries no character. With one, the stroke would also dismiss the hint when help fails.
const KeyStroke kF1{kKeyF1, 0, std::nullopt};

// Returns a session whose hint is visible and whose blink is running, the starting point for most
// tests here.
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
  // The opener in the shift_f1 row would fail if it were called, so the absent failure shows that
  // it was not.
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
    // The hint is visible before the stroke, so the text changes exactly when the hint is gone
    // afterwards.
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
  // A failure reported after the end is dropped as well, so no message box is asked for once the
  // session is over.
  EXPECT_FALSE(session.HelpFailedLater("/x").HelpFailure.has_value());
}

TEST(SessionKeys, QuitInAPageLeavesFullScreenAndTheRunGoesOn) {
  Session session(QuitMeaning::kLeaveFullScreen);
  session.SetPicture({320, 200}, 1.0);
  session.Start();
  FakeOpener opener;
  session.Key(Char('1'), opener);
  // With this meaning q still reports Quit, which the front end can act on, but the session does
  // not end: later keys work and pattern 1 stays on.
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
  // Redraw follows a change of state, not the key press. Pattern 1 is already on, so there is
  // nothing to paint again.
  EXPECT_FALSE(session.Key(Char('1'), opener).Redraw) << "1 twice draws nothing new";
  session.Tick();
  EXPECT_FALSE(session.HintVisible()) << "a tick never brings a dismissed hint back";
}

TEST(SessionBlink, ShownHiddenShownGoneWithATextChangeAtEachStep) {
  Session session = Started();
  std::vector<bool> shown;
  std::vector<bool> changed;
  // The hint starts out shown. The first tick hides it, the second shows it and the third removes
  // it and stops the blink, so the loop runs three times and both lists get three entries.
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
  // Reports a failure that becomes known after the key was handled. Unlike a click, it leaves the
  // hint and its blink alone.
  EXPECT_TRUE(session.HelpFailedLater("/p/Help/Index.htm").HelpFailure.has_value());
  EXPECT_TRUE(session.HintVisible());
  EXPECT_TRUE(session.Click().TextChanged);
  EXPECT_FALSE(session.Click().TextChanged);
  EXPECT_FALSE(session.BlinkRunning());
}

TEST(SessionText, ANewSizeOrDensityIsANewPicture) {
  Session session = Started({320, 200});
  EXPECT_FALSE(session.SetPicture({320, 200}, 1.0).Redraw);
  // Taken before the scale changes, because the overlay is laid out anew by the next SetPicture.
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
  // The click has already removed the prompt, so switching it off changes no text.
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
    // The notice counts as one strip and the hint as another. A typed key removes the hint and
    // leaves the notice, hence 1.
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
    // Drawn straight from the session's state without any text, this is the reference for pixels
    // outside the strips.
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
          // Read as a number, the pixel has green and blue in its low 16 bits and red in the 8
          // above. Any red level above 0 counts as text, so partly lit edges are accepted.
          ASSERT_EQ(p & 0xFFFF, 0U) << "only red on black in the strips, at " << x << "," << y;
          red += ((p >> 16) & 0xFF) != 0 ? 1 : 0;
        }
      }
    }
    EXPECT_GT(red, 20) << "the text is drawn";

    // A band at an odd origin across the strips.
    const PixelPoint origin{c.size.width / 3 + 1, 3};
    // For 320 by 200 the origin is 107,3 and the band 160 by 195. It ends at 267,198, inside the
    // picture.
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

namespace {
// A session that draws its help failure box, started on a screen.
Session DrawingBoxes(PixelSize picture = {320, 200}, double scale = 1.0) {
  Session session(MessageBoxDrawing::kInPicture);
  session.SetPicture(picture, scale);
  session.Start();
  return session;
}

// Tests compare the whole of SessionEffects with this, so an unexpected Redraw, Quit or
// HelpFailure fails them too. With false it equals the empty effects.
SessionEffects TextChangedOnly(bool changed = true) {
  SessionEffects effects;
  effects.TextChanged = changed;
  return effects;
}

PixelPoint Centre(const PixelRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

PixelImage Rendered(const Session& session) {
  PixelImage picture(session.Picture());
  session.Render(picture.Buffer());
  return picture;
}

TEST(SessionDrawnBox, AHelpFailureOpensTheBoxInsteadOfAskingTheFrontEnd) {
  Session session = DrawingBoxes();
  FakeOpener failing(false);
  const SessionEffects effects = session.Key(kF1, failing);
  // HelpFailure is empty here, so the front end does not show a second box of its own.
  EXPECT_EQ(effects, TextChangedOnly());
  ASSERT_TRUE(session.MessageBox().has_value());
  EXPECT_EQ(session.MessageBox()->Text(), HelpFailureBox("/opt/vistrel/Help/Index.htm"));
  EXPECT_TRUE(session.HintVisible()) << "the hint stays, as with the front end's box";
  EXPECT_TRUE(session.BlinkRunning());
  const std::vector<PixelRect> areas = session.TextAreas();
  // The box has to be among the text areas, since a front end may repaint just those when
  // TextChanged is set.
  EXPECT_NE(std::find(areas.begin(), areas.end(), session.MessageBox()->Area()), areas.end());
}

TEST(SessionDrawnBox, ALateFailureOpensItTooAndASecondStacksNothing) {
  Session session = DrawingBoxes();
  EXPECT_EQ(session.HelpFailedLater("/first/Help/Index.htm"), TextChangedOnly());
  // The open box keeps the first path, and the second failure is dropped without any effect.
  EXPECT_EQ(session.HelpFailedLater("/second/Help/Index.htm"), SessionEffects{});
  ASSERT_TRUE(session.MessageBox().has_value());
  EXPECT_EQ(session.MessageBox()->Text(), HelpFailureBox("/first/Help/Index.htm"));
  EXPECT_EQ(session.TextAreas().size(), 2U) << "the hint and one box";
}

TEST(SessionDrawnBox, TheFrontEndsBoxStaysTheDefault) {
  // Taken by value because the elements of a braced list are const and the loop body changes the
  // session.
  for (Session session : {Session(), Session(QuitMeaning::kLeaveFullScreen)}) {
    session.SetPicture({320, 200}, 1.0);
    session.Start();
    FakeOpener failing(false);
    EXPECT_TRUE(session.Key(kF1, failing).HelpFailure.has_value());
    EXPECT_TRUE(session.HelpFailedLater("/p").HelpFailure.has_value());
    EXPECT_FALSE(session.MessageBox().has_value());
    EXPECT_TRUE(session.Key(Char('1'), failing).Redraw) << "no box holds the keys";
  }
}

// While the box is up the keys that close it only close it, and every other key, click and
// gesture does nothing at all: no dismissed hint, no pattern, no quit, no help.
TEST(SessionDrawnBox, OnlyItsOwnKeysCloseItAndNothingElseActs) {
  struct Case {
    const char* name;
    KeyStroke stroke;
    bool closes;
  };
  const Case cases[] = {
      {"enter", {kKeyReturn, 0, std::nullopt}, true},
      {"shift_enter", {kKeyReturn, kShiftMask, std::nullopt}, true},
      {"escape", {kKeyEscape, 0, std::nullopt}, true},
      {"space", {kKeySpace, 0, ' '}, true},
      {"q", Char('q'), false},
      {"five", Char('5'), false},
      {"shift_one", {kKeyDigit1, kShiftMask, '!'}, false},
      {"ctrl_one", {kKeyDigit1, kCtrlMask, std::nullopt}, false},
      {"plus", Char('+'), false},
      {"f1", kF1, false},
      {"no_command", Char('x'), false},
  };
  for (const Case& c : cases) {
    Session session = DrawingBoxes();
    FakeOpener opener(false);
    session.SetNotice("Not exact.");
    // Opens the box without a key stroke, so the opener's count is still 0 and the hint is still
    // up when the stroke under test arrives.
    session.HelpFailedLater("/opt/vistrel/Help/Index.htm");
    const PatternState before = session.State();
    const std::vector<PixelRect> areas_before = session.TextAreas();
    const SessionEffects effects = session.Key(c.stroke, opener);
    EXPECT_EQ(opener.calls, 0) << c.name;
    EXPECT_EQ(session.State(), before) << c.name;
    EXPECT_FALSE(session.Ended()) << c.name;
    EXPECT_TRUE(session.HintVisible()) << c.name;
    EXPECT_EQ(session.MessageBox().has_value(), !c.closes) << c.name;
    EXPECT_EQ(effects, TextChangedOnly(c.closes)) << c.name;
    // Closed, the box leaves the text as it was; open, it leaves everything.
    std::vector<PixelRect> areas_now = session.TextAreas();
    // The box comes last in the list. Closing it turns three areas (notice, hint and box) into
    // two, and adding the old last one must give the earlier list again.
    if (c.closes) areas_now.push_back(areas_before.back());
    EXPECT_EQ(areas_now, areas_before) << c.name;
  }
}

TEST(SessionDrawnBox, ClosingKeepsTheHintAndTheNextKeyActsAgain) {
  Session session = DrawingBoxes();
  FakeOpener failing(false);
  session.Key(kF1, failing);
  session.Key({kKeyEscape, 0, std::nullopt}, failing);
  EXPECT_TRUE(session.HintVisible()) << "closing the box ends that key's handling";
  // With the box gone, one key again does both jobs: it switches its pattern on and dismisses the
  // hint.
  EXPECT_TRUE(session.Key(Char('3'), failing).Redraw);
  EXPECT_FALSE(session.HintVisible());
  EXPECT_EQ(session.Key(kF1, failing), TextChangedOnly()) << "a new box";
  // Both F1 strokes reached the opener because the box was closed between them; an open box would
  // have swallowed the second.
  EXPECT_EQ(failing.calls, 2);
}

TEST(SessionDrawnBox, AClickOnOkClosesItAndAnyOtherClickDoesNothing) {
  Session session = DrawingBoxes();
  session.HelpFailedLater("/opt/vistrel/Help/Index.htm");
  const DrawnMessageBox box = *session.MessageBox();
  // A copy, since the same place is clicked again after the session has closed its box.
  const PixelRect ok = box.ButtonArea();
  // The area is half-open: ok.right is the first column outside the button, while ok.right - 1 and
  // ok.bottom - 1 below are its last pixel. The final point lies outside the picture altogether.
  for (const PixelPoint elsewhere :
       {Centre(box.Area()), Centre(box.CaptionArea()), PixelPoint{ok.left - 1, ok.top},
        PixelPoint{ok.right, ok.top}, PixelPoint{0, 0}, PixelPoint{-5, 900}}) {
    EXPECT_EQ(session.Click(elsewhere), SessionEffects{}) << elsewhere.x << "," << elsewhere.y;
  }
  EXPECT_EQ(session.Click(), SessionEffects{}) << "a click without its place is not on OK";
  EXPECT_TRUE(session.MessageBox().has_value());
  EXPECT_TRUE(session.HintVisible());
  EXPECT_EQ(session.Click({ok.right - 1, ok.bottom - 1}), TextChangedOnly());
  EXPECT_FALSE(session.MessageBox().has_value());
  EXPECT_TRUE(session.HintVisible()) << "the click was the box's";
  EXPECT_TRUE(session.Click(Centre(ok)).TextChanged) << "now it dismisses the hint";
  EXPECT_FALSE(session.HintVisible());
}

TEST(SessionDrawnBox, TheBlinkGoesOnUnderTheBox) {
  Session session = DrawingBoxes();
  session.HelpFailedLater("/opt/vistrel/Help/Index.htm");
  const PixelRect box = session.MessageBox()->Area();
  std::vector<bool> shown;
  while (session.BlinkRunning()) {
    EXPECT_TRUE(session.Tick().TextChanged);
    shown.push_back(session.HintVisible());
    ASSERT_FALSE(session.TextAreas().empty());
    // Last in the list means painted last, so the box covers the hint where the two overlap.
    EXPECT_EQ(session.TextAreas().back(), box) << "the box stays, over the hint";
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(session.TextAreas(), std::vector<PixelRect>{box});
}

TEST(SessionDrawnBox, ANewScreenLaysTheBoxOutAnew) {
  Session session = DrawingBoxes({1920, 1080}, 1.0);
  session.HelpFailedLater("/opt/vistrel/Help/Index.htm");
  EXPECT_TRUE(session.SetPicture({320, 200}, 1.5).Redraw);
  // Built directly for the new size and scale with the same text. Matching areas show that nothing
  // is kept from the layout for 1920 by 1080, which could reach beyond 320 by 200.
  const DrawnMessageBox fresh(HelpFailureBox("/opt/vistrel/Help/Index.htm"), {320, 200}, 1.5);
  EXPECT_EQ(session.MessageBox()->Area(), fresh.Area());
  EXPECT_EQ(session.MessageBox()->ButtonArea(), fresh.ButtonArea());
}

// The box changes the picture only where it stands, any band of it is the whole picture's, and
// once it is closed the picture is exactly what it was.
TEST(SessionDrawnBox, OverThePictureOnlyInItsAreaAndGoneWithoutATrace) {
  struct Case {
    PixelSize size;
    double scale;
    // Typed before the box opens. With an empty string the hint is still visible, so the box also
    // has to restore it on closing.
    const char* keys;
  };
  const Case cases[] = {
      {{320, 200}, 1.0, ""},
      {{1920, 1080}, 1.0, "1"},
      {{1920, 1080}, 1.5, "6"},
      {{100, 60}, 1.0, "5"},
  };
  for (const Case& c : cases) {
    Session session = DrawingBoxes(c.size, c.scale);
    FakeOpener opener(false);
    for (const char* k = c.keys; *k != '\0'; ++k) session.Key(Char(*k), opener);
    const PixelImage before = Rendered(session);
    session.Key(kF1, opener);
    const PixelImage with_box = Rendered(session);
    const PixelRect box = session.MessageBox()->Area();
    // Exactly the picture with the box painted over it, the hint and the patterns beneath.
    PixelImage expected = before;
    // Painting the box on a copy of the earlier picture gives the expected result, whatever lies
    // beneath it.
    session.MessageBox()->Paint(expected.Buffer(), {});
    EXPECT_EQ(FirstDifference(with_box, expected), "") << c.size.width;
    int changed = 0;
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < c.size.width; ++x) {
        const bool in_box = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
        if (!in_box) {
          ASSERT_EQ(with_box.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
        }
        changed += with_box.Pixel(x, y) != before.Pixel(x, y) ? 1 : 0;
      }
    }
    // The comparison above would also hold if Paint drew nothing. More than half of the box's
    // pixels must differ, so it is really visible.
    EXPECT_GT(changed, (box.right - box.left) * (box.bottom - box.top) / 2) << c.size.width;

    // The band starts inside the box and runs to the right edge of the picture, so its left and
    // top borders cut through the box.
    const PixelPoint origin{box.left + 3, box.top + 5};
    PixelImage band(PixelSize{c.size.width - origin.x, (box.bottom - box.top) / 2 + 1});
    session.Render(band.Buffer(), origin);
    for (int y = 0; y < band.Size().height; ++y) {
      for (int x = 0; x < band.Size().width; ++x) {
        ASSERT_EQ(band.Pixel(x, y), with_box.Pixel(origin.x + x, origin.y + y)) << x << "," << y;
      }
    }

    session.Key({kKeyReturn, 0, std::nullopt}, opener);
    EXPECT_EQ(FirstDifference(Rendered(session), before), "") << c.size.width;
  }
}

// A front end that shows the picture once and then, on TextChanged, renders again only the text
// areas of before and after the event: what it shows is always the whole picture.
TEST(SessionDrawnBox, AFrontEndThatRedrawsOnlyTextAreasShowsItComeAndGo) {
  Session session = DrawingBoxes({640, 480}, 1.0);
  FakeOpener opener(false);
  session.SetNotice("Not exact.");
  PixelImage shown = Rendered(session);
  const auto present = [&](const std::vector<PixelRect>& before, const SessionEffects& effects) {
    if (effects.Redraw) shown = Rendered(session);
    if (!effects.TextChanged) return;
    // The areas from before are needed to wipe text that has gone, and those from after to paint
    // text that has come. An area in both lists is rendered twice with the same pixels.
    std::vector<PixelRect> areas = before;
    for (const PixelRect& r : session.TextAreas()) areas.push_back(r);
    for (const PixelRect& r : areas) {
      PixelBuffer band = shown.Buffer();
      // The offset is in bytes, 4 to a pixel. The stride stays that of the whole picture, so rows
      // of the band land in their places: at 640 pixels wide, an area at 10,2 starts 2 * 2560 + 40
      // = 5160 bytes in.
      band.pixels += r.top * band.stride + r.left * 4;
      band.width = r.right - r.left;
      band.height = r.bottom - r.top;
      // The origin tells Render which part of the picture the band holds; without it the top left
      // corner would be painted there.
      session.Render(band, {r.left, r.top});
    }
  };
  const auto step = [&](const char* what, const auto& event) {
    const std::vector<PixelRect> before = session.TextAreas();
    // `before` is read ahead of the event, and event() runs before the body of present, so the
    // areas that present asks for are those after it.
    present(before, event());
    EXPECT_EQ(FirstDifference(shown, Rendered(session)), "") << what;
  };
  step("open", [&] { return session.Key(kF1, opener); });
  step("tick hides the hint", [&] { return session.Tick(); });
  // The box opened in the first step is still up and holds back this key, so neither the pattern
  // nor the hint changes.
  step("a key that does nothing", [&] { return session.Key(Char('3'), opener); });
  step("tick shows it", [&] { return session.Tick(); });
  step("notice goes", [&] { return session.SetNotice(std::nullopt); });
  step("close", [&] { return session.Key({kKeySpace, 0, ' '}, opener); });
  step("colours", [&] { return session.Key(Char('6'), opener); });
  step("late failure", [&] { return session.HelpFailedLater("/x/Help/Index.htm"); });
  // The button's place is looked up inside the event, while the box from the step before is still
  // open.
  step("click on OK", [&] { return session.Click(Centre(session.MessageBox()->ButtonArea())); });
}
}  // namespace
