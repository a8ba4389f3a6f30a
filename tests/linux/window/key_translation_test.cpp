/*
 * Feeds Qt key events to TranslateKey and compares the three parts of the resulting KeyStroke: key
 * code, modifier bits and typed character. One table builds its events by hand, with and without a
 * scan code, while a second takes them from keymaps of national layouts through XkbKeyboard. The
 * tests after them call the keycode lookup for the US layout and the platform name check directly,
 * and show that the replacement by a US character depends on the flag for native keycodes.
 */
#include "key_translation.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "xkb_keyboard.h"

namespace {
// The key, mods, scan and text fields make up the event and native goes to TranslateKey as its
// second argument; the last three fields are the expected result.
struct TranslationCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  quint32 scan;  // X keycode, 0 when the platform reports none
  const char* text;
  // False means the scan code must not be used: Qt::Key_Exclam with Shift then has to lead to key
  // 1, code 49, by the Qt key alone.
  bool native;
  // Despite its name, shift holds the whole modifier mask: 1 for Shift, 2 for Ctrl, 4 for Alt, so
  // Ctrl with Shift is 3. A code of 0 means that the key gets none.
  std::int16_t code, shift;
  int character;  // -1: none
};

// For native rows of the digit keys the code follows the keycode: 10 gives 49, 16 gives 55 and 18
// gives 57, whatever character is typed. Keycode 19, the zero key, gives 0.
const TranslationCase kCases[] = {
    {"digit", Qt::Key_1, Qt::NoModifier, 10, "1", true, 49, 0, '1'},
    {"shift_digit_is_still_the_digit_key", Qt::Key_Exclam, Qt::ShiftModifier, 10, "!", true, 49, 1,
     '!'},
    {"shift_six", Qt::Key_AsciiCircum, Qt::ShiftModifier, 15, "^", true, 54, 1, '^'},
    {"french_layout_first_key", Qt::Key_Ampersand, Qt::NoModifier, 10, "&", true, 49, 0, '&'},
    {"fallback_shift_digit", Qt::Key_Exclam, Qt::ShiftModifier, 0, "!", false, 49, 1, '!'},
    {"fallback_shift_three", Qt::Key_NumberSign, Qt::ShiftModifier, 0, "#", false, 51, 1, '#'},
    {"fallback_digit", Qt::Key_4, Qt::NoModifier, 0, "4", false, 52, 0, '4'},
    // The digit row's keys count as far as there are patterns for them.
    {"shift_seven", Qt::Key_Ampersand, Qt::ShiftModifier, 16, "&", true, 55, 1, '&'},
    {"shift_nine", Qt::Key_ParenLeft, Qt::ShiftModifier, 18, "(", true, 57, 1, '('},
    {"fallback_shift_seven", Qt::Key_Ampersand, Qt::ShiftModifier, 0, "&", false, 55, 1, '&'},
    {"fallback_shift_nine", Qt::Key_ParenLeft, Qt::ShiftModifier, 0, "(", false, 57, 1, '('},
    {"zero_has_no_pattern", Qt::Key_ParenRight, Qt::ShiftModifier, 19, ")", true, 0, 1, ')'},
    {"fallback_shift_zero", Qt::Key_ParenRight, Qt::ShiftModifier, 0, ")", false, 0, 1, ')'},
    {"keypad_nine_is_not_the_digit_key", Qt::Key_9, Qt::KeypadModifier, 81, "9", true, 105, 0, '9'},
    {"ctrl_shift_one", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, "", true, 49, 3,
     -1},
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
  // The native virtual key and native modifiers stay 0, so a result can come only from the Qt key,
  // the modifiers, the scan code and the text.
  const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.scan, 0, 0, QString::fromLatin1(c.text));
  const KeyStroke stroke = TranslateKey(event, c.native);
  EXPECT_EQ(stroke.KeyCode, c.code);
  EXPECT_EQ(stroke.Modifiers, c.shift);
  if (c.character < 0) {
    EXPECT_FALSE(stroke.Character.has_value());
  } else {
    // The fatal check ends the test before an empty optional is dereferenced below.
    ASSERT_TRUE(stroke.Character.has_value());
    EXPECT_EQ(*stroke.Character, c.character);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TranslateKeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Real key presses of each layout, as the X11 and Wayland platforms deliver them.
struct LayoutCase {
  const char* layout;
  const char* variant;
  // Modifiers joined by plus signs, then the XKB name of the key: AE01 is the first key of the
  // digit row on every layout, whatever it types.
  const char* chord;
  std::int16_t code, shift;
  int character;  // -1: none
};

// Code and character are found separately: on Programmer Dvorak shift+AE05 is key 53 but types
// '1'. A character beyond Latin-1 gives way to the US one at the same Shift level, so the Russian
// numero sign on AE03 becomes '#'. That does not touch the code, which stays 0 for the Russian key
// that yields 'q'. With Ctrl held, the character is still the one the key types without it.
const LayoutCase kLayoutCases[] = {
    {"us", "", "AE01", 49, 0, '1'},
    {"us", "", "shift+AE01", 49, 1, '!'},
    {"us", "", "AE07", 55, 0, '7'},
    {"us", "", "shift+AE08", 56, 1, '*'},
    {"us", "", "ctrl+AE09", 57, 2, '9'},
    {"us", "", "shift+AE10", 0, 1, ')'},
    {"fr", "", "AE01", 49, 0, '&'},
    {"fr", "", "shift+AE01", 49, 1, '1'},
    {"fr", "", "ctrl+AE06", 54, 2, '-'},
    {"fr", "", "AE07", 55, 0, 0xE8},  // "è"
    {"fr", "", "shift+AE08", 56, 1, '8'},
    {"fr", "", "ctrl+AE09", 57, 2, 0xE7},   // "ç"
    {"fr", "", "altgr+AE01", 49, 0, 0xB9},  // superscript one: Latin-1, kept
    {"be", "", "shift+AE03", 51, 1, '3'},
    {"cz", "", "AE01", 49, 0, '+'},
    {"cz", "", "AE02", 50, 0, '2'},        // "ě" types the US key's "2"
    {"cz", "", "shift+AE02", 50, 1, '2'},  // the layout's own digit
    {"cz", "", "AE09", 57, 0, 0xED},       // "í" is Latin-1: no fallback
    {"us", "dvp", "shift+AE05", 53, 1, '1'},
    {"us", "dvp", "AE02", 50, 0, '['},
    {"us", "dvp", "shift+AE11", 0, 1, '8'},  // 8 beyond the first nine keys
    {"ru", "", "AD01", 0, 0, 'q'},           // "й"
    {"ru", "", "shift+AD01", 0, 1, 'Q'},     // "Й"
    {"ru", "", "AC03", 0, 0, 'd'},           // "в"
    {"ru", "", "AD11", 0, 0, '['},           // "х"
    {"ru", "", "shift+AD12", 0, 1, '}'},     // "Ъ"
    {"ru", "", "shift+AE03", 51, 1, '#'},    // "№"
    {"ru", "", "shift+AE01", 49, 1, '!'},
    {"de", "", "altgr+AE09", 57, 0, ']'},
    {"de", "", "AE12", 0, 0, -1},   // a dead key types nothing by itself
    {"gr", "", "AC03", 0, 0, 'd'},  // "δ"
    {"us", "", "FK01", 112, 0, -1},
};

class TranslateLayoutKeyTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TranslateLayoutKeyTest, ActsOnWhatTheKeyTypesOrItsUsCharacter) {
  const LayoutCase& c = GetParam();
  const XkbKeyboard keyboard(c.layout, c.variant);
  const QKeyEvent event = keyboard.Press(c.chord);
  // The flag is true because these events carry X keycodes, which the US fallback needs.
  const KeyStroke stroke = TranslateKey(event, true);
  EXPECT_EQ(stroke.KeyCode, c.code);
  EXPECT_EQ(stroke.Modifiers, c.shift);
  if (c.character < 0) {
    EXPECT_FALSE(stroke.Character.has_value());
  } else {
    ASSERT_TRUE(stroke.Character.has_value()) << event.text().toStdString();
    // Read as a UTF-16 unit, the character widens to a non-negative int, the form the table uses,
    // such as 0xE7.
    EXPECT_EQ(static_cast<char16_t>(*stroke.Character), c.character)
        << "typed " << event.text().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TranslateLayoutKeyTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& p) {
                           std::string name =
                               std::string(p.param.layout) + p.param.variant + "_" + p.param.chord;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so shift+AE05 on dvp becomes usdvp_shift_AE05. No index is added, so
                           // a layout, variant and chord may appear together only once.
                           for (char& ch : name) {
                             if (ch == '+') ch = '_';
                           }
                           return name;
                         });

// The second argument picks the Shift level: keycode 12 is the US 3 key, '3' without Shift and '#'
// with it.
TEST(UsLayoutCharacter, KeysOfTheUsKeyboard) {
  EXPECT_EQ(UsLayoutCharacter(24, false), u'q');
  EXPECT_EQ(UsLayoutCharacter(24, true), u'Q');
  EXPECT_EQ(UsLayoutCharacter(12, false), u'3');
  EXPECT_EQ(UsLayoutCharacter(12, true), u'#');
  EXPECT_EQ(UsLayoutCharacter(35, false), u']');
  EXPECT_FALSE(UsLayoutCharacter(67, false).has_value());  // F1 types nothing
  EXPECT_FALSE(UsLayoutCharacter(0, false).has_value());   // not a key
  // X keycodes end at 255, so a number this large must give nothing instead of reaching past the
  // known keys.
  EXPECT_FALSE(UsLayoutCharacter(100000, false).has_value());
}

// Without X keycodes there is no key to look up: the character stays as typed.
TEST(TranslateKey, NoFallbackWithoutNativeKeycodes) {
  // Both calls get this same event, with the keycode of the US q key, so the flag alone makes the
  // difference.
  const QKeyEvent event(QEvent::KeyPress, 0x419, Qt::NoModifier, 24, 0x6ca, 0, QStringLiteral("й"));
  EXPECT_EQ(TranslateKey(event, false).Character, static_cast<std::int16_t>(u'й'));
  EXPECT_EQ(TranslateKey(event, true).Character, static_cast<std::int16_t>('q'));
}

TEST(PlatformHasNativeKeycodes, XAndWaylandOnly) {
  EXPECT_TRUE(PlatformHasNativeKeycodes("xcb"));
  EXPECT_TRUE(PlatformHasNativeKeycodes("wayland"));
  // A name with a suffix counts as Wayland too, so comparing for equality with "wayland" would not
  // be enough.
  EXPECT_TRUE(PlatformHasNativeKeycodes("wayland-egl"));
  EXPECT_FALSE(PlatformHasNativeKeycodes("offscreen"));
  EXPECT_FALSE(PlatformHasNativeKeycodes("minimal"));
}
}  // namespace
