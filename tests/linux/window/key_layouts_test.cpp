// The key commands on real keyboard layouts: each row is one key press as the layout types it
// (the event made from the layout's xkbcommon keymap as Qt's X11 and Wayland platforms make it),
// translated and applied, and the change of state it must cause.
#include <gtest/gtest.h>

#include <string>

#include "key_commands.h"
#include "key_translation.h"
#include "xkb_keyboard.h"

namespace {

struct LayoutPress {
  const char* layout;
  const char* variant;
  const char* chord;   // see XkbKeyboard::Press
  const char* types;   // what the press types; " (Ctrl)": what the key types without Ctrl
  const char* effect;  // "on K", "off K", "colour", "pen+", "pen-", "grid+", "grid-",
                       // "defaults", "quit" or "none"
};

const LayoutPress kPresses[] = {
    // US: digits without Shift, as it always worked.
    {"us", "", "AE01", "1", "on 1"},
    {"us", "", "shift+AE01", "!", "off 1"},
    {"us", "", "shift+AE06", "^", "off 6"},
    {"us", "", "ctrl+AE03", "3 (Ctrl)", "off 3"},
    {"us", "", "ctrl+shift+AE01", "! (Ctrl)", "none"},
    {"us", "", "AE07", "7", "on 7"},
    {"us", "", "AE09", "9", "on 9"},
    {"us", "", "shift+AE08", "*", "off 8"},
    {"us", "", "ctrl+AE09", "9 (Ctrl)", "off 9"},
    {"us", "", "shift+AE10", ")", "none"},
    {"us", "", "alt+shift+AE01", "!", "none"},
    {"us", "", "alt+AE02", "2", "on 2"},
    {"us", "", "shift+AE12", "+", "pen+"},
    {"us", "", "AE11", "-", "pen-"},
    {"us", "", "ctrl+AE11", "- (Ctrl)", "none"},
    {"us", "", "AD12", "]", "grid+"},
    {"us", "", "AD11", "[", "grid-"},
    {"us", "", "shift+AC03", "D", "defaults"},
    {"us", "", "AD01", "q", "quit"},
    {"us", "", "shift+AD01", "Q", "quit"},
    {"us", "", "ctrl+AD01", "q (Ctrl)", "none"},
    // German and British: Shift types no digit, so it switches off; AltGr types the brackets.
    {"de", "", "shift+AE01", "!", "off 1"},
    {"de", "", "shift+AE03", "\u00a7", "off 3"},
    {"de", "", "altgr+AE08", "[", "grid-"},
    {"de", "", "altgr+AE09", "]", "grid+"},
    {"de", "", "AD12", "+", "pen+"},
    {"de", "", "AB10", "-", "pen-"},
    {"de", "", "ctrl+AE06", "6 (Ctrl)", "off 6"},
    {"gb", "", "shift+AE03", "\u00a3", "off 3"},
    // French AZERTY: the digits need Shift, which then switches on; Ctrl switches off.
    {"fr", "", "AE01", "&", "none"},
    {"fr", "", "shift+AE01", "1", "on 1"},
    {"fr", "", "ctrl+AE01", "& (Ctrl)", "off 1"},
    {"fr", "", "ctrl+shift+AE01", "1 (Ctrl)", "none"},
    {"fr", "", "shift+altgr+AE01", "\u00a1", "off 1"},
    {"fr", "", "shift+AE06", "6", "colour"},
    {"fr", "", "AE07", "\u00e8", "none"},
    {"fr", "", "shift+AE07", "7", "on 7"},
    {"fr", "", "AE08", "_", "none"},
    {"fr", "", "ctrl+AE08", "_ (Ctrl)", "off 8"},
    {"fr", "", "shift+AE09", "9", "on 9"},
    {"fr", "", "ctrl+AE09", "\u00e7 (Ctrl)", "off 9"},
    {"fr", "", "ctrl+shift+AE09", "9 (Ctrl)", "none"},
    {"fr", "", "AE06", "-", "pen-"},
    {"fr", "", "ctrl+AE06", "- (Ctrl)", "off 6"},
    {"fr", "", "shift+AE12", "+", "pen+"},
    {"fr", "", "altgr+AE05", "[", "grid-"},
    {"fr", "", "altgr+AE11", "]", "grid+"},
    {"fr", "", "AC01", "q", "quit"},
    {"fr", "", "AD01", "a", "none"},
    {"fr", "", "AC03", "d", "defaults"},
    // Belgian AZERTY.
    {"be", "", "shift+AE03", "3", "on 3"},
    {"be", "", "ctrl+AE03", "\" (Ctrl)", "off 3"},
    {"be", "", "AE12", "-", "pen-"},
    {"be", "", "shift+AB10", "+", "pen+"},
    {"be", "", "altgr+AD12", "]", "grid+"},
    {"be", "", "AC01", "q", "quit"},
    // Czech: Shift types the digits; the unshifted ě š č ř ž act as the US 2 to 6 keys, while
    // ý á í on 7 to 9 are Latin-1 and type themselves.
    {"cz", "", "shift+AE01", "1", "on 1"},
    {"cz", "", "AE01", "+", "pen+"},
    {"cz", "", "AE02", "\u011b", "on 2"},
    {"cz", "", "AE06", "\u017e", "colour"},
    {"cz", "", "shift+AE06", "6", "colour"},
    {"cz", "", "ctrl+AE02", "\u011b (Ctrl)", "off 2"},
    {"cz", "", "AE09", "\u00ed", "none"},
    {"cz", "", "shift+AE09", "9", "on 9"},
    {"cz", "", "ctrl+AE07", "\u00fd (Ctrl)", "off 7"},
    {"cz", "", "AB10", "-", "pen-"},
    {"cz", "", "altgr+AD11", "[", "grid-"},
    {"cz", "", "altgr+AD12", "]", "grid+"},
    {"cz", "", "AD01", "q", "quit"},
    // Programmer Dvorak: digits with Shift on other keys; the US-5 key types "1".
    {"us", "dvp", "shift+AE05", "1", "on 1"},
    {"us", "dvp", "shift+AE03", "5", "on 5"},
    {"us", "dvp", "shift+AE02", "7", "on 7"},
    {"us", "dvp", "shift+AE11", "8", "on 8"},
    {"us", "dvp", "ctrl+AE08", ") (Ctrl)", "off 8"},
    {"us", "dvp", "AE07", "*", "none"},
    {"us", "dvp", "shift+AE01", "%", "off 1"},
    {"us", "dvp", "ctrl+AE05", "( (Ctrl)", "off 5"},
    {"us", "dvp", "AE02", "[", "grid-"},
    {"us", "dvp", "AE10", "]", "grid+"},
    {"us", "dvp", "AE09", "+", "pen+"},
    {"us", "dvp", "AC11", "-", "pen-"},
    {"us", "dvp", "AB02", "q", "quit"},
    {"us", "dvp", "AD01", ";", "none"},
    {"us", "dvp", "AC06", "d", "defaults"},
    // Russian: digits as on US; Cyrillic letters act as the US letters in their place.
    {"ru", "", "AE01", "1", "on 1"},
    {"ru", "", "shift+AE01", "!", "off 1"},
    {"ru", "", "shift+AE03", "\u2116", "off 3"},
    {"ru", "", "shift+AE04", ";", "off 4"},
    {"ru", "", "ctrl+AE06", "6 (Ctrl)", "off 6"},
    {"ru", "", "AD01", "\u0439", "quit"},
    {"ru", "", "shift+AD01", "\u0419", "quit"},
    {"ru", "", "ctrl+AD01", "\u0439 (Ctrl)", "none"},
    {"ru", "", "AC03", "\u0432", "defaults"},
    {"ru", "", "AD11", "\u0445", "grid-"},
    {"ru", "", "AD12", "\u044a", "grid+"},
    {"ru", "", "AE11", "-", "pen-"},
    {"ru", "", "shift+AE12", "+", "pen+"},
    // Greek and Hebrew type punctuation on the q key: Latin-1, so taken as it is.
    {"gr", "", "AC03", "\u03b4", "defaults"},
    {"gr", "", "AD01", ";", "none"},
    {"il", "", "AD01", "/", "none"},
    {"il", "", "shift+AD01", "Q", "quit"},
};

void PrintTo(const LayoutPress& p, std::ostream* out) {
  *out << p.layout << (*p.variant ? "(" : "") << p.variant << (*p.variant ? ")" : "") << " "
       << p.chord << " typing " << p.types << ": " << p.effect;
}

// Two starting points: everything off, everything on; settings away from their ends.
PatternState Start(bool all_on) {
  PatternState s;
  for (int k = 1; k <= kPatternCount; ++k) s.PatternOn[static_cast<std::size_t>(k)] = all_on;
  s.GridCount = 30;
  s.PenWidth = 5;
  s.ColourIndex = 7;
  return s;
}

// The state the effect leads to from `s`.
PatternState After(PatternState s, const std::string& effect) {
  if (effect.starts_with("on ")) s.PatternOn[static_cast<std::size_t>(effect[3] - '0')] = true;
  if (effect.starts_with("off ")) s.PatternOn[static_cast<std::size_t>(effect[4] - '0')] = false;
  if (effect == "colour") {
    ++s.ColourIndex;
    s.PatternOn[6] = true;
  }
  if (effect == "pen+") ++s.PenWidth;
  if (effect == "pen-") --s.PenWidth;
  if (effect == "grid+") ++s.GridCount;
  if (effect == "grid-") --s.GridCount;
  if (effect == "defaults") {
    s.PenWidth = kDefaultPenWidth;
    s.GridCount = kDefaultGridCount;
  }
  return s;
}

class LayoutPressTest : public ::testing::TestWithParam<LayoutPress> {};

TEST_P(LayoutPressTest, ChangesTheStateAsTheKeyTableSays) {
  const LayoutPress& p = GetParam();
  const XkbKeyboard keyboard(p.layout, p.variant);
  const QKeyEvent event = keyboard.Press(p.chord);
  // With Ctrl held the text is the control character, if any; the table names the key's.
  if (!std::string(p.types).ends_with(" (Ctrl)")) {
    ASSERT_EQ(event.text().toStdString(), p.types) << "the layout types something else";
  }
  const KeyStroke stroke = TranslateKey(event, true);
  const std::string effect = p.effect;
  for (const bool all_on : {false, true}) {
    SCOPED_TRACE(all_on ? "from everything on" : "from everything off");
    PatternState state = Start(all_on);
    const KeyEffects effects = ApplyKey(state, stroke);
    EXPECT_EQ(state, After(Start(all_on), effect));
    EXPECT_EQ(effects.Quit, effect == "quit");
    EXPECT_FALSE(effects.StartHelp);
    if (effect == "none" || effect == "quit" || (effect.starts_with("on ") && all_on)) {
      EXPECT_FALSE(effects.Redraw);
    } else {
      EXPECT_TRUE(effects.Redraw);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutPressTest, ::testing::ValuesIn(kPresses),
                         [](const auto& param_info) {
                           std::string name = std::string(param_info.param.layout) +
                                              param_info.param.variant + "_" +
                                              param_info.param.chord;
                           for (char& c : name) {
                             if (c == '+') c = '_';
                           }
                           return name + "_" + std::to_string(param_info.index);
                         });

}  // namespace
