/*
 * Feeds key strokes to ApplyKey and compares the PatternState it changes and the KeyEffects it
 * returns with what is expected. A stroke holds a key code, modifiers and an optional character,
 * and the cases vary the three separately because the meaning of a press can hang on any of them.
 * The table runs whole sequences on one state, while quitting and help have tests of their own.
 * ClosesMessageBox is checked last; it takes a stroke and no state.
 */
#include "key_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Key code 0 leaves the character as the only thing to act on.
KeyStroke Char(char c) { return {0, 0, static_cast<std::int16_t>(c)}; }
// Shift on the digit row of a US keyboard: the digit's key, and the symbol above it.
KeyStroke ShiftDigit(int k) {
  // k runs from 1 to 9: 1 gives the first digit key with '!', 9 the ninth with '('. 0 would index
  // before the string.
  return {static_cast<std::int16_t>(kKeyDigit1 + k - 1), kShiftMask,
          static_cast<std::int16_t>(u"!@#$%^&*("[k - 1])};
}
// For presses that type nothing, so only the key code and the modifiers can decide.
KeyStroke Digit(int k, std::int16_t modifiers) {
  return {static_cast<std::int16_t>(kKeyDigit1 + k - 1), modifiers, std::nullopt};
}
std::vector<KeyStroke> Times(int n, KeyStroke key) {
  return std::vector<KeyStroke>(static_cast<std::size_t>(n), key);
}

// The values expected once the whole sequence has run on a default PatternState, which starts with
// no pattern on, pen 2, grid 20 and colour 0.
struct KeyCase {
  std::string name;
  std::vector<KeyStroke> keys;
  std::string on;  // patterns on afterwards, e.g. "14"
  std::int16_t pen, grid, colour;
  int redraws;  // keys that asked for a new picture
};

// The wrap cases press once more than it takes to reach the limit. From pen 2, eight '+' reach 10
// and the ninth gives 1; two '-' go to 1 and then 10. From grid 20, forty ']' reach 60 and the
// next gives 2; eighteen '[' reach 2 and the next gives 60. Redraws are not the same as changes:
// switching on a pattern that is already on asks for none, while switching off one that is already
// off still asks for one.
const KeyCase kKeyCases[] = {
    {"one_switches_pattern_on", {Char('1')}, "1", 2, 20, 0, 1},
    {"one_twice_redraws_once", {Char('1'), Char('1')}, "1", 2, 20, 0, 1},
    {"each_digit", {Char('1'), Char('2'), Char('3'), Char('4'), Char('5')}, "12345", 2, 20, 0, 5},
    {"seven_eight_nine", {Char('7'), Char('8'), Char('9')}, "789", 2, 20, 0, 3},
    {"zero_is_no_pattern",
     {Char('0'), {48, kCtrlMask, std::nullopt}, {48, kShiftMask, ')'}},
     "",
     2,
     20,
     0,
     0},
    {"six_steps_the_colour_first", {Char('6')}, "6", 2, 20, 1, 1},
    {"six_sixteen_times_wraps_to_black", Times(16, Char('6')), "6", 2, 20, 0, 16},
    {"plus", {Char('+')}, "", 3, 20, 0, 1},
    {"plus_wraps_after_ten", Times(9, Char('+')), "", 1, 20, 0, 9},
    {"minus_wraps_below_one", Times(2, Char('-')), "", 10, 20, 0, 2},
    {"bracket_up_wraps_after_sixty", Times(41, Char(']')), "", 2, 2, 0, 41},
    {"bracket_down_wraps_below_two", Times(19, Char('[')), "", 2, 60, 0, 19},
    {"d_resets_pen_and_grid_only",
     {Char('1'), Char('6'), Char('+'), Char(']'), Char('d')},
     "16",
     2,
     20,
     1,
     5},
    {"capital_d_too", {Char('-'), Char('['), Char('D')}, "", 2, 20, 0, 3},
    {"shift_digit_switches_off", {Char('1'), Char('3'), ShiftDigit(1)}, "3", 2, 20, 0, 3},
    {"shift_seven_and_nine_switch_off",
     {Char('7'), Char('8'), Char('9'), ShiftDigit(7), ShiftDigit(9)},
     "8",
     2,
     20,
     0,
     5},
    {"shift_digit_when_off_still_redraws", {ShiftDigit(3)}, "", 2, 20, 0, 1},
    {"shift_six_keeps_the_colour", {Char('6'), ShiftDigit(6), Char('1')}, "1", 2, 20, 1, 3},
    {"ctrl_shift_one_switches_nothing_off",
     {Char('1'), Digit(1, kCtrlMask | kShiftMask)},
     "1",
     2,
     20,
     0,
     1},
    {"alt_shift_one_switches_nothing_off",
     {Char('1'), Digit(1, kAltMask | kShiftMask)},
     "1",
     2,
     20,
     0,
     1},
    {"keypad_seven_to_nine_switch_on",
     {{103, 0, '7'}, {104, 0, '8'}, {105, 0, '9'}},
     "789",
     2,
     20,
     0,
     3},
    {"keypad_nine_with_shift_or_ctrl_is_not_the_digit_row",
     {Char('9'), {105, kShiftMask, std::nullopt}, {105, kCtrlMask, std::nullopt}},
     "9",
     2,
     20,
     0,
     1},
    {"keypad_digits_are_not_the_digit_row",
     {Char('1'), {97, kShiftMask, std::nullopt}},
     "1",
     2,
     20,
     0,
     1},
    // Layouts that type the digits with Shift (AZERTY: Shift+"&" is "1"): that press means the
    // digit, once; Ctrl+digit-row key switches off on every layout, and Ctrl types nothing.
    {"shift_press_typing_the_digit_switches_on", {{kKeyDigit1, kShiftMask, '1'}}, "1", 2, 20, 0, 1},
    {"shift_press_typing_another_digit_acts_as_that_digit",
     {Char('3'), {kKeyDigit1 + 2, kShiftMask, '5'}},
     "35",
     2,
     20,
     0,
     2},
    {"shift_press_typing_six_steps_the_colour",
     {{kKeyDigit1 + 5, kShiftMask, '6'}},
     "6",
     2,
     20,
     1,
     1},
    {"ctrl_digit_switches_off",
     {Char('1'), Char('3'), {kKeyDigit1, kCtrlMask, '&'}},
     "3",
     2,
     20,
     0,
     3},
    // AZERTY's 7, 8 and 9 keys type "è", "_" and "ç".
    {"ctrl_seven_to_nine_switch_off",
     {Char('7'),
      Char('8'),
      Char('9'),
      {kKeyDigit1 + 6, kCtrlMask, 0xE8},
      {kKeyDigit1 + 7, kCtrlMask, '_'}},
     "9",
     2,
     20,
     0,
     5},
    {"shift_press_typing_nine_switches_on", {{kKeyDigit1 + 8, kShiftMask, '9'}}, "9", 2, 20, 0, 1},
    {"ctrl_digit_when_off_still_redraws", {Digit(2, kCtrlMask)}, "", 2, 20, 0, 1},
    {"ctrl_six_keeps_the_colour", {Char('6'), {kKeyDigit1 + 5, kCtrlMask, '-'}}, "", 2, 20, 1, 2},
    {"ctrl_characters_are_not_acted_on",
     {{0, kCtrlMask, '-'}, {0, kCtrlMask, ']'}, {68, kCtrlMask, 'd'}, {0, kCtrlMask, '1'}},
     "",
     2,
     20,
     0,
     0},
    {"ctrl_alt_digit_switches_nothing_off",
     {Char('1'), {kKeyDigit1, kCtrlMask | kAltMask, '1'}},
     "1",
     2,
     20,
     0,
     1},
    {"unbound_keys_do_nothing", {Char('x'), {65, 0, 'a'}, {113, 0, std::nullopt}}, "", 2, 20, 0, 0},
};

class ApplyKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ApplyKeyTest, ChangesTheStateAsTheKeyTableSays) {
  const KeyCase& c = GetParam();
  // One state for the whole sequence, so later keys build on what earlier ones did, as in "16"
  // after '1' and '6'.
  PatternState state;
  int redraws = 0;
  for (const KeyStroke& key : c.keys) {
    const KeyEffects effects = ApplyKey(state, key);
    redraws += effects.Redraw ? 1 : 0;
    // No key in the table may ask for help or quit, not even those that are ignored.
    EXPECT_FALSE(effects.StartHelp);
    EXPECT_FALSE(effects.Quit);
  }
  std::string on;
  // Collected in ascending order, so the expected string lists the digits sorted, whatever the
  // order of the presses. Index 0 is left out, as patterns count from 1; '0' + k gives a digit
  // only up to 9.
  for (int k = 1; k <= kPatternCount; ++k) {
    if (state.PatternOn[static_cast<std::size_t>(k)]) on += static_cast<char>('0' + k);
  }
  EXPECT_EQ(on, c.on);
  EXPECT_EQ(state.PenWidth, c.pen);
  EXPECT_EQ(state.GridCount, c.grid);
  EXPECT_EQ(state.ColourIndex, c.colour);
  // Checked apart from the state, since a missing or needless redraw would leave the values above
  // correct.
  EXPECT_EQ(redraws, c.redraws);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, ApplyKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& p) { return p.param.name; });

TEST(ApplyKey, QuitsAtOnceWithoutDrawing) {
  for (const char q : {'q', 'Q'}) {
    PatternState state;
    // With one pattern on, a state that was reset to its defaults would differ from one left
    // alone.
    state.PatternOn[2] = true;
    const PatternState before = state;
    // Comparing the whole struct also rules out a redraw or a help request along with the quit.
    EXPECT_EQ(ApplyKey(state, Char(q)), (KeyEffects{.Quit = true}));
    EXPECT_EQ(state, before);
  }
}

TEST(ApplyKey, CtrlQDoesNotQuit) {
  for (const char q : {'q', 'Q'}) {
    PatternState state;
    // The stroke still carries the character q, so Ctrl alone must keep it from quitting; the
    // empty effects also mean no redraw.
    EXPECT_EQ(ApplyKey(state, {81, kCtrlMask, static_cast<std::int16_t>(q)}), KeyEffects{});
  }
}

TEST(ApplyKey, HelpOnlyForF1WithoutModifiers) {
  const std::int16_t modifiers[] = {0, kShiftMask, kCtrlMask, kCtrlMask | kShiftMask, kAltMask};
  for (const std::int16_t m : modifiers) {
    PatternState state;
    const KeyEffects effects = ApplyKey(state, {kKeyF1, m, std::nullopt});
    // Only m == 0 expects help; for the four other values this compares with empty effects, so F1
    // with a modifier does nothing at all.
    EXPECT_EQ(effects, (KeyEffects{.StartHelp = m == 0})) << m;
    EXPECT_EQ(state, PatternState{});
  }
}
}  // namespace

// Either the key code or the character is enough: Enter closes the box as kKeyReturn without a
// character and as '\r' with key code 0. Shift does not stop Enter, and a stroke with neither a
// known key nor a character leaves the box open.
TEST(ClosesMessageBox, EnterSpaceAndEscapeByKeyOrByCharacter) {
  struct Case {
    const char* name;
    KeyStroke stroke;
    bool closes;
  };
  const Case cases[] = {
      {"enter", {kKeyReturn, 0, std::nullopt}, true},
      {"escape", {kKeyEscape, 0, std::nullopt}, true},
      {"space", {kKeySpace, 0, ' '}, true},
      {"shift_enter", {kKeyReturn, kShiftMask, std::nullopt}, true},
      {"enter_as_its_character_alone", {0, 0, '\r'}, true},
      {"escape_as_its_character_alone", {0, 0, 0x1B}, true},
      {"space_as_its_character_alone", {0, 0, ' '}, true},
      {"q", Char('q'), false},
      {"digit", Char('5'), false},
      {"shift_digit", ShiftDigit(1), false},
      {"f1", {kKeyF1, 0, std::nullopt}, false},
      {"a_key_without_a_character", {0, 0, std::nullopt}, false},
      {"tab", {9, 0, '\t'}, false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
  // which one failed.
  for (const Case& c : cases) EXPECT_EQ(ClosesMessageBox(c.stroke), c.closes) << c.name;
}
