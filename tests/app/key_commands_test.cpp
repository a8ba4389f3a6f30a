/*
 * Sends keys to a window and checks the patterns, pen, grid, colour and redraw count they leave
 * behind. The table's cases call the window's KeyDown and KeyPress directly, while the last test
 * goes through real toolkit events and so covers the translation as well. Expected values count
 * from the state a fresh window starts in: no pattern on, pen 2, grid 20, colour 0.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "key_translation.h"
#include "window_fixture.h"

namespace {
// One physical key: its code, the modifier state, and the character it produced (0 if none).
struct Key {
  std::int16_t code;
  // A bit mask: 1 is Shift, 2 is Ctrl and 4 is Alt, so 3 means Ctrl+Shift and 6 Ctrl+Alt.
  std::int16_t shift;
  char16_t ch;
};

// Code 0 is no digit-row key, so such a stroke can be recognised by its character alone.
Key Char(char c) { return {0, 0, static_cast<char16_t>(c)}; }
// k must be 1 to 6, the length of the string. ShiftDigit(3) gives code 51, Shift and '#', as on a
// US keyboard.
Key ShiftDigit(int k) { return {static_cast<std::int16_t>('0' + k), 1, u"!@#$%^"[k - 1]}; }
std::vector<Key> Times(int n, Key key) {
  return std::vector<Key>(static_cast<std::size_t>(n), key);
}

// The expected values describe the window after the last key, but redraws counts the requests of
// the whole sequence.
struct KeyCase {
  std::string name;
  std::vector<Key> keys;
  std::string on;  // patterns on afterwards, e.g. "14"
  std::int16_t pen, grid, colour;
  int redraws;
};

// Pen runs from 1 to 10 and grid from 2 to 60, wrapping at both ends. From pen 2, eight '+' reach
// 10 and the ninth gives 1; from grid 20, forty ']' reach 60 and the next gives 2. Switching on a
// pattern that is already on asks for no redraw, but each '6' does, since it also steps the
// colour.
const KeyCase kKeyCases[] = {
    {"one_switches_pattern_on", {Char('1')}, "1", 2, 20, 0, 1},
    {"one_twice_redraws_once", {Char('1'), Char('1')}, "1", 2, 20, 0, 1},
    {"each_digit", {Char('1'), Char('2'), Char('3'), Char('4'), Char('5')}, "12345", 2, 20, 0, 5},
    {"six_steps_the_colour_first", {Char('6')}, "6", 2, 20, 1, 1},
    {"six_sixteen_times_wraps_to_black", Times(16, Char('6')), "6", 2, 20, 0, 16},
    {"plus", {Char('+')}, "", 3, 20, 0, 1},
    {"plus_wraps_after_ten", Times(9, Char('+')), "", 1, 20, 0, 9},
    {"minus_wraps_below_one", Times(2, Char('-')), "", 10, 20, 0, 2},
    {"bracket_up_wraps_after_sixty", Times(41, Char(']')), "", 2, 2, 0, 41},
    {"bracket_down_wraps_below_two", Times(19, Char('[')), "", 2, 60, 0, 19},
    {"d_resets_pen_and_grid_only",
     std::vector<Key>{Char('1'), Char('6'), Char('+'), Char(']'), Char('d')}, "16", 2, 20, 1, 5},
    {"capital_d_too", std::vector<Key>{Char('-'), Char('['), Char('D')}, "", 2, 20, 0, 3},
    {"shift_digit_switches_off", {Char('1'), Char('3'), ShiftDigit(1)}, "3", 2, 20, 0, 3},
    {"shift_digit_when_off_still_redraws", {ShiftDigit(3)}, "", 2, 20, 0, 1},
    {"shift_six_keeps_the_colour", {Char('6'), ShiftDigit(6), Char('1')}, "1", 2, 20, 1, 3},
    {"ctrl_shift_one_switches_nothing_off", {Char('1'), Key{'1', 3, 0}}, "1", 2, 20, 0, 1},
    {"alt_shift_one_switches_nothing_off", {Char('1'), Key{'1', 5, 0}}, "1", 2, 20, 0, 1},
    // Layouts that type the digits with Shift (AZERTY: Shift+"&" is "1"): that press means the
    // digit, once; Ctrl+digit-row key switches off on every layout, and Ctrl types nothing.
    {"shift_press_typing_the_digit_switches_on", {Key{'1', 1, '1'}}, "1", 2, 20, 0, 1},
    {"shift_press_typing_six_steps_the_colour", {Key{'6', 1, '6'}}, "6", 2, 20, 1, 1},
    {"ctrl_digit_switches_off", {Char('1'), Char('3'), Key{'1', 2, '&'}}, "3", 2, 20, 0, 3},
    {"ctrl_six_keeps_the_colour", {Char('6'), Key{'6', 2, '-'}}, "", 2, 20, 1, 2},
    {"ctrl_character_is_not_acted_on",
     {Key{0, 2, '-'}, Key{0, 2, ']'}, Key{68, 2, 'd'}, Key{81, 2, 'q'}},
     "",
     2,
     20,
     0,
     0},
    {"ctrl_alt_digit_switches_nothing_off", {Char('1'), Key{'1', 6, '1'}}, "1", 2, 20, 0, 1},
    {"unbound_keys_do_nothing", {Char('x'), Key{65, 0, 'a'}, Key{113, 0, 0}}, "", 2, 20, 0, 0},
    {"shift_f1_asks_for_no_help", {Key{112, 1, 0}}, "", 2, 20, 0, 0},
};

class KeyCommandTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  void Press(const Key& key) {
    const auto ch = static_cast<std::int16_t>(key.ch);
    // KeyDown gets the character too: Shift with key '1' must switch pattern 1 on when it typed
    // '1' and off when it typed '!', and nothing else tells the two apart.
    window->KeyDown(key.code, key.shift,
                    key.ch != 0 ? std::optional<std::int16_t>(ch) : std::nullopt);
    // KeyPress comes second and is left out under Ctrl, so a Ctrl stroke can act through KeyDown
    // alone.
    if (key.ch != 0 && (key.shift & kCtrlMask) == 0) window->KeyPress(ch);
  }
};

TEST_P(KeyCommandTest, ChangesStateAndRedrawsAsTheTableSays) {
  const KeyCase& c = GetParam();
  for (const Key& key : c.keys) {
    Press(key);
    EXPECT_FALSE(window->Hint().Visible()) << "every key removes the hint";
    EXPECT_FALSE(window->BlinkTimer().isActive());
  }
  // Built in rising order, so a case must list its patterns sorted, whatever the order of the
  // presses.
  std::string on;
  for (int k = 1; k <= 6; ++k) {
    if (window->State().PatternOn[static_cast<std::size_t>(k)]) on += static_cast<char>('0' + k);
  }
  EXPECT_EQ(on, c.on);
  EXPECT_EQ(window->PenWidth(), c.pen);
  EXPECT_EQ(window->State().GridCount, c.grid);
  EXPECT_EQ(window->State().ColourIndex, c.colour);
  EXPECT_EQ(window->RedrawRequests(), c.redraws);
  // These two hold for every case, so a key that starts a process or ends the program can't go
  // into this table.
  EXPECT_TRUE(fakes.processes.starts.empty());
  EXPECT_EQ(fakes.app.ended, 0);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCommandTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& p) { return p.param.name; });

using QuitTest = WindowTest;

TEST_F(QuitTest, QEndsTheProgramAtOnceWithoutDrawing) {
  for (const char16_t q : {u'q', u'Q'}) {
    // Reset so that each letter has to end the program by itself. The redraw count is not reset
    // and must stay 0 through both.
    fakes.app.ended = 0;
    window->KeyPress(static_cast<std::int16_t>(q));
    EXPECT_EQ(fakes.app.ended, 1);
    EXPECT_EQ(window->RedrawRequests(), 0);
  }
}

// Real key events through the toolkit, with no native scan codes (the offscreen platform).
using KeyEventTest = WindowTest;

TEST_F(KeyEventTest, ToolkitKeysReachTheCommands) {
  QTest::keyClick(window.get(), Qt::Key_2);
  QTest::keyClick(window.get(), Qt::Key_Plus, Qt::NoModifier);
  QTest::keyClick(window.get(), Qt::Key_BracketRight);
  EXPECT_TRUE(window->State().PatternOn[2]);
  EXPECT_EQ(window->PenWidth(), 3);
  EXPECT_EQ(window->State().GridCount, 21);
  // The event names '@', not 2, so the translation has to lead it back to the digit key before the
  // pattern can go off.
  QTest::keyClick(window.get(), Qt::Key_At, Qt::ShiftModifier);  // shift+2 on a US layout
  EXPECT_FALSE(window->State().PatternOn[2]);
}
}  // namespace
