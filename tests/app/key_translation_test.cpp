/*
 * Builds key events by hand and checks the key code, modifier bits and optional character that
 * TranslateKey makes of them. Cases marked native carry an X keycode, which names the physical key
 * whatever the layout; the others have scan code 0, so the result must come from the rest of the
 * event. The last test settles which platform names count as having native keycodes.
 */
#include "key_translation.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {
struct TranslationCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  quint32 scan;  // X keycode, 0 when the platform reports none
  const char* text;
  bool native;
  // A digit-row key is its digit's character code: keycode 10 is 49 and 15 is 54, whatever was
  // typed. Keypad 1 is 97 instead, and the keypad modifier adds no bit to shift.
  std::int16_t code, shift;
  int character;  // -1: none
};

const TranslationCase kCases[] = {
    {"digit", Qt::Key_1, Qt::NoModifier, 10, "1", true, 49, 0, '1'},
    {"shift_digit_is_still_the_digit_key", Qt::Key_Exclam, Qt::ShiftModifier, 10, "!", true, 49, 1,
     '!'},
    {"shift_six", Qt::Key_AsciiCircum, Qt::ShiftModifier, 15, "^", true, 54, 1, '^'},
    {"french_layout_first_key", Qt::Key_Ampersand, Qt::NoModifier, 10, "&", true, 49, 0, '&'},
    {"fallback_shift_digit", Qt::Key_Exclam, Qt::ShiftModifier, 0, "!", false, 49, 1, '!'},
    {"fallback_shift_three", Qt::Key_NumberSign, Qt::ShiftModifier, 0, "#", false, 51, 1, '#'},
    {"fallback_digit", Qt::Key_4, Qt::NoModifier, 0, "4", false, 52, 0, '4'},
    {"ctrl_shift_one", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, "", true, 49,
     3, -1},
    {"alt", Qt::Key_1, Qt::AltModifier, 10, "1", true, 49, 4, '1'},
    {"f1", Qt::Key_F1, Qt::NoModifier, 67, "", true, 112, 0, -1},
    {"shift_f1", Qt::Key_F1, Qt::ShiftModifier, 67, "", true, 112, 1, -1},
    {"keypad_one_is_not_the_digit_key", Qt::Key_1, Qt::KeypadModifier, 87, "1", true, 97, 0, '1'},
    {"keypad_fallback", Qt::Key_1, Qt::KeypadModifier, 0, "1", false, 97, 0, '1'},
    {"letter", Qt::Key_Q, Qt::NoModifier, 24, "q", true, 81, 0, 'q'},
    {"plus_without_code", Qt::Key_Plus, Qt::ShiftModifier, 21, "+", true, 0, 1, '+'},
};

class TranslateKeyTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslateKeyTest, SplitsIntoKeyDownAndCharacter) {
  const TranslationCase& c = GetParam();
  // The two zeros are the native virtual key and the native modifiers, which these cases leave
  // unset.
  const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.scan, 0, 0,
                        QString::fromLatin1(c.text));
  const KeyStroke stroke = TranslateKey(event, c.native);
  EXPECT_EQ(stroke.KeyCode, c.code);
  EXPECT_EQ(stroke.Modifiers, c.shift);
  if (c.character < 0) {
    // Empty text must give no character at all, not a character 0.
    EXPECT_FALSE(stroke.Character.has_value());
  } else {
    // ASSERT rather than EXPECT, since reading an empty optional on the next line would be
    // undefined.
    ASSERT_TRUE(stroke.Character.has_value());
    EXPECT_EQ(*stroke.Character, c.character);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TranslateKeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PlatformHasNativeKeycodes, XAndWaylandOnly) {
  EXPECT_TRUE(PlatformHasNativeKeycodes("xcb"));
  EXPECT_TRUE(PlatformHasNativeKeycodes("wayland"));
  // The name can carry a suffix, so comparing with "wayland" alone would not do.
  EXPECT_TRUE(PlatformHasNativeKeycodes("wayland-egl"));
  EXPECT_FALSE(PlatformHasNativeKeycodes("offscreen"));
  EXPECT_FALSE(PlatformHasNativeKeycodes("minimal"));
}
}  // namespace
