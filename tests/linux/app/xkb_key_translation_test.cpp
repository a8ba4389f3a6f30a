#include "xkb_key_translation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "xkb_handles.h"

namespace {
// A layout's keymap compiled by libxkbcommon from its name, as an X server or a compositor
// would hand it over, with keys pressed by their XKB names.
class Keyboard {
 public:
  Keyboard(const char* layout, const char* variant) {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names = {"evdev", "pc105", layout, variant, ""};
    if (context_) {
      keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (!keymap_) throw std::runtime_error(std::string("no keymap for ") + layout);
  }

  // Modifiers ("shift", "ctrl", "alt", "altgr", "numlock") then the key, joined by '+'. The
  // modifiers are the keys that carry them, held down (Num Lock pressed and released, locking).
  KeyStroke Press(const std::string& chord) const {
    const std::vector<std::string> parts = Parts(chord);
    const XkbState state = Holding(parts);
    return TranslateXkbKey(state.get(), Code(parts.back()));
  }

  // The same press as an X key event sent before the keymap was read reports it: the
  // effective modifiers, with the layout switched to `layout`.
  KeyStroke PressReported(const std::string& chord, xkb_layout_index_t layout = 0) const {
    const std::vector<std::string> parts = Parts(chord);
    const XkbState state = Holding(parts);
    return TranslateXkbKey(keymap_.get(), Code(parts.back()),
                           xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE), layout);
  }

 private:
  static std::vector<std::string> Parts(const std::string& chord) {
    std::vector<std::string> parts;
    std::istringstream in(chord);
    for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
    return parts;
  }
  XkbState Holding(const std::vector<std::string>& parts) const {
    XkbState state(xkb_state_new(keymap_.get()));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const xkb_keycode_t key = Code(ModifierKey(parts[i]));
      xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
      if (parts[i] == "numlock") xkb_state_update_key(state.get(), key, XKB_KEY_UP);
    }
    return state;
  }
  static std::string ModifierKey(const std::string& name) {
    if (name == "shift") return "LFSH";
    if (name == "ctrl") return "LCTL";
    if (name == "alt") return "LALT";
    if (name == "altgr") return "RALT";
    if (name == "numlock") return "NMLK";
    throw std::invalid_argument("unknown modifier " + name);
  }
  xkb_keycode_t Code(const std::string& name) const {
    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap_.get(), name.c_str());
    if (code == XKB_KEYCODE_INVALID) throw std::invalid_argument("unknown key " + name);
    return code;
  }

  XkbContext context_;
  XkbKeymap keymap_;
};

struct LayoutCase {
  const char* layout;
  const char* variant;
  const char* chord;
  std::int16_t code, modifiers;
  int character;  // -1: none
};

// Key for key on several layouts: the digit row by its place on every layout, Shift and Ctrl as
// held, and characters outside Latin-1 taken for the US key's.
const LayoutCase kCases[] = {
    {"us", "", "AE01", 49, 0, '1'},
    {"us", "", "shift+AE01", 49, 1, '!'},
    {"us", "", "AE07", 55, 0, '7'},
    {"us", "", "shift+AE08", 56, 1, '*'},
    {"us", "", "ctrl+AE09", 57, 2, '9'},
    {"us", "", "shift+AE10", 0, 1, ')'},  // 0 has no pattern
    {"us", "", "ctrl+shift+AE01", 49, 3, '!'},
    {"us", "", "alt+AE01", 49, 4, '1'},
    {"us", "", "AD01", 81, 0, 'q'},
    {"us", "", "shift+AD01", 81, 1, 'Q'},
    {"us", "", "shift+AE12", 0, 1, '+'},
    {"us", "", "FK01", 112, 0, -1},
    {"us", "", "shift+FK01", 112, 1, -1},
    {"us", "", "numlock+KP1", 97, 0, '1'},  // the keypad's own code, never the digit row's
    {"us", "", "numlock+KP9", 105, 0, '9'},
    {"us", "", "KP1", 0, 0, -1},  // Num Lock off: End, which types nothing
    {"fr", "", "AE01", 49, 0, '&'},
    {"fr", "", "shift+AE01", 49, 1, '1'},
    {"fr", "", "ctrl+AE06", 54, 2, '-'},
    {"fr", "", "AE07", 55, 0, 0xE8},  // "è"
    {"fr", "", "shift+AE08", 56, 1, '8'},
    {"fr", "", "altgr+AE01", 49, 0, 0xB9},  // superscript one: Latin-1, kept
    {"be", "", "shift+AE03", 51, 1, '3'},
    {"gb", "", "shift+AE03", 51, 1, 0xA3},  // "£"
    {"de", "", "shift+AE01", 49, 1, '!'},
    {"de", "", "altgr+AE09", 57, 0, ']'},
    {"de", "", "AE12", 0, 0, -1},  // a dead key types nothing by itself
    {"cz", "", "AE01", 49, 0, '+'},
    {"cz", "", "AE02", 50, 0, '2'},        // "ě" types the US key's "2"
    {"cz", "", "shift+AE02", 50, 1, '2'},  // the layout's own digit
    {"cz", "", "AE09", 57, 0, 0xED},       // "í" is Latin-1: no fallback
    {"us", "dvp", "shift+AE05", 53, 1, '1'},
    {"us", "dvp", "AE02", 50, 0, '['},
    {"us", "dvp", "shift+AE11", 0, 1, '8'},
    {"ru", "", "AD01", 0, 0, 'q'},         // "й"
    {"ru", "", "shift+AD01", 0, 1, 'Q'},   // "Й"
    {"ru", "", "AC03", 0, 0, 'd'},         // "в"
    {"ru", "", "shift+AE03", 51, 1, '#'},  // "№"
    {"ru", "", "shift+AE01", 49, 1, '!'},
    {"gr", "", "AC03", 0, 0, 'd'},  // "δ"
    {"il", "", "AD01", 0, 0, '/'},  // Hebrew's q key types "/", Latin
    {"il", "", "AC03", 0, 0, 'd'},  // "ג"
    // The help failure box's keys: Enter and Escape type control characters, which stay out.
    {"us", "", "RTRN", 13, 0, -1},
    {"us", "", "KPEN", 13, 0, -1},
    {"us", "", "ESC", 27, 0, -1},
    {"us", "", "SPCE", 32, 0, ' '},
    {"fr", "", "RTRN", 13, 0, -1},
    {"ru", "", "SPCE", 32, 0, ' '},
};

void ExpectStroke(const KeyStroke& stroke, const LayoutCase& c) {
  EXPECT_EQ(stroke.KeyCode, c.code);
  EXPECT_EQ(stroke.Modifiers, c.modifiers);
  if (c.character < 0) {
    EXPECT_FALSE(stroke.Character.has_value()) << *stroke.Character;
  } else {
    ASSERT_TRUE(stroke.Character.has_value());
    EXPECT_EQ(static_cast<char16_t>(*stroke.Character), c.character);
  }
}

class TranslateXkbKeyTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TranslateXkbKeyTest, ActsOnWhatTheKeyTypesOrItsUsCharacter) {
  ExpectStroke(Keyboard(GetParam().layout, GetParam().variant).Press(GetParam().chord), GetParam());
}

// A press held while the keymap was read is translated from the state its event carried, and
// must come out as the followed state gives it.
TEST_P(TranslateXkbKeyTest, TheSameFromTheStateTheEventReports) {
  ExpectStroke(Keyboard(GetParam().layout, GetParam().variant).PressReported(GetParam().chord),
               GetParam());
}

INSTANTIATE_TEST_SUITE_P(Layouts, TranslateXkbKeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) {
                           std::string name =
                               std::string(p.param.layout) + p.param.variant + "_" + p.param.chord;
                           for (char& ch : name) {
                             if (ch == '+') ch = '_';
                           }
                           return name;
                         });

// Two layouts: the event's layout picks which one the key is read in.
TEST(TranslateXkbKeyReported, InTheLayoutTheEventReports) {
  const Keyboard keyboard("us,ru", "");
  ExpectStroke(keyboard.PressReported("AD01", 0), {"us", "", "AD01", 81, 0, 'q'});
  ExpectStroke(keyboard.PressReported("AD01", 1), {"ru", "", "AD01", 0, 0, 'q'});
  ExpectStroke(keyboard.PressReported("shift+AD01", 1), {"ru", "", "shift+AD01", 0, 1, 'Q'});
  ExpectStroke(keyboard.PressReported("shift+AE03", 1), {"ru", "", "shift+AE03", 51, 1, '#'});
}
}  // namespace
