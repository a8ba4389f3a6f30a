#include "key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct KeyCase {
  std::string name;
  WindowsKey key;
  std::int16_t modifiers;
  std::optional<wchar_t> character;
  std::int16_t expected_code;
  std::int16_t expected_modifiers;
  std::optional<std::int16_t> expected_character;
};

// Virtual-key codes and scan codes as Windows reports them for these layouts.
const KeyCase kCases[] = {
    {"UsDigitOne", {'1', 0x02, false}, 0, L'1', '1', 0, '1'},
    {"UsShiftOneTypesBang", {'1', 0x02, false}, kShiftMask, L'!', '1', kShiftMask, '!'},
    {"AzertyOneKeyTypesAmpersand", {'1', 0x02, false}, 0, L'&', '1', 0, '&'},
    {"AzertyShiftOneTypesDigit", {'1', 0x02, false}, kShiftMask, L'1', '1', kShiftMask, '1'},
    // The digit row by place even where the layout gives another virtual-key code.
    {"DigitRowByScanCode", {0xDE, 0x04, false}, kCtrlMask, std::nullopt, '3', kCtrlMask, {}},
    {"UsShiftSevenIsTheDigitKey", {'7', 0x08, false}, kShiftMask, L'&', '7', kShiftMask, '&'},
    {"AzertyCtrlNineKey", {'9', 0x0A, false}, kCtrlMask, std::nullopt, '9', kCtrlMask, {}},
    {"DigitZeroHasNoPattern", {'0', 0x0B, false}, kShiftMask, L')', 0, kShiftMask, ')'},
    {"SentWithoutScanCode", {'4', 0, false}, kShiftMask, L'$', '4', kShiftMask, '$'},
    {"NumpadOneIsNotTheDigitKey", {0x61, 0x4F, false}, 0, L'1', 0x61, 0, '1'},
    {"F1", {0x70, 0x3B, false}, 0, std::nullopt, 112, 0, {}},
    {"LetterQ", {'Q', 0x10, false}, 0, L'q', 'Q', 0, 'q'},
    // AltGr is Ctrl+Alt on Windows: French "[" is AltGr+5, which types, it is no Ctrl gesture.
    {"AltGrTypes", {'5', 0x06, false}, kCtrlMask | kAltMask, L'[', '5', 0, '['},
    {"CtrlLetterTypesNothing", {'Q', 0x10, false}, kCtrlMask, wchar_t{0x11}, 'Q', kCtrlMask, {}},
    {"EnterIsNoCharacter", {0x0D, 0x1C, false}, 0, L'\r', 0, 0, {}},
    // Another alphabet: the US key in the same place, with the same Shift.
    {"RussianQKeyQuits", {'Q', 0x10, false}, 0, wchar_t{0x0439}, 'Q', 0, 'q'},
    {"RussianShiftQKey", {'Q', 0x10, false}, kShiftMask, wchar_t{0x0419}, 'Q', kShiftMask, 'Q'},
    {"RussianBracketKey", {0xDB, 0x1A, false}, 0, wchar_t{0x0445}, 0, 0, '['},
    {"GreekEuroStaysWithoutUsKey", {0xBF, 0x56, false}, 0, wchar_t{0x20AC}, 0, 0, 0x20AC},
    // Latin-1 characters stay as typed.
    {"GermanUmlaut", {0xBA, 0x27, false}, 0, wchar_t{0xF6}, 0, 0, 0xF6},
    // Extended keys with a digit row's scan code are not the digit row.
    {"ExtendedKeyIsNotADigit", {0x21, 0x04, true}, 0, std::nullopt, 0, 0, {}},
};

class KeyTranslation : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesTheCoreItsKeyStroke) {
  const KeyCase& c = GetParam();
  const KeyStroke stroke = TranslateKey(c.key, c.modifiers, c.character);
  EXPECT_EQ(stroke.KeyCode, c.expected_code);
  EXPECT_EQ(stroke.Modifiers, c.expected_modifiers);
  EXPECT_EQ(stroke.Character, c.expected_character);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyTranslation, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KeyCase>& p) { return p.param.name; });

// The rules the core applies, seen through the translation: what a layout's keys end up doing.
TEST(KeyTranslationWithCore, AzertySwitchesOnWithShiftAndOffWithCtrl) {
  PatternState state;
  ApplyKey(state, TranslateKey({'1', 0x02, false}, 0, L'&'));
  EXPECT_FALSE(state.PatternOn[1]);
  ApplyKey(state, TranslateKey({'1', 0x02, false}, kShiftMask, L'1'));
  EXPECT_TRUE(state.PatternOn[1]);
  ApplyKey(state, TranslateKey({'1', 0x02, false}, kCtrlMask, std::nullopt));
  EXPECT_FALSE(state.PatternOn[1]);
}

TEST(KeyTranslationWithCore, NumpadSwitchesOnNeverOff) {
  PatternState state;
  ApplyKey(state, TranslateKey({0x62, 0x50, false}, 0, L'2'));
  EXPECT_TRUE(state.PatternOn[2]);
  ApplyKey(state, TranslateKey({0x62, 0x50, false}, kCtrlMask, std::nullopt));
  // With Shift, NumLock turns the key into Down, which types nothing.
  ApplyKey(state, TranslateKey({0x28, 0x50, false}, kShiftMask, std::nullopt));
  EXPECT_TRUE(state.PatternOn[2]);
  ApplyKey(state, TranslateKey({0x69, 0x49, false}, 0, L'9'));
  ApplyKey(state, TranslateKey({0x69, 0x49, false}, kCtrlMask, std::nullopt));
  EXPECT_TRUE(state.PatternOn[9]);
}

TEST(KeyTranslationWithCore, FrenchAltGrBracketChangesTheGrid) {
  PatternState state;
  const KeyEffects effects =
      ApplyKey(state, TranslateKey({'5', 0x06, false}, kCtrlMask | kAltMask, L'['));
  EXPECT_TRUE(effects.Redraw);
  EXPECT_EQ(state.GridCount, kDefaultGridCount - 1);
  EXPECT_FALSE(state.PatternOn[5]);
}
}  // namespace
