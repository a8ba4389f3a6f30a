#include "key_commands.h"

namespace {
std::int16_t Step(std::int16_t value, int by, std::int16_t min, std::int16_t max) {
  if (by > 0) return value >= max ? min : static_cast<std::int16_t>(value + 1);
  return value <= min ? max : static_cast<std::int16_t>(value - 1);
}

bool& On(PatternState& state, int pattern) {
  return state.PatternOn.at(static_cast<std::size_t>(pattern));
}

bool TypesDigit(const KeyStroke& stroke) {
  return stroke.Character && *stroke.Character >= '0' && *stroke.Character <= '9';
}

void ApplyKeyDown(PatternState& state, const KeyStroke& stroke, KeyEffects& effects) {
  if (stroke.KeyCode == kKeyF1 && stroke.Modifiers == 0) effects.StartHelp = true;
  // Exactly Shift or exactly Ctrl: Ctrl+Shift and Alt+Shift are left to other programs. Where
  // Shift types the digits (AZERTY, Czech, Programmer Dvorak) that press means the digit, so
  // Ctrl is the gesture that switches off on every layout.
  const bool switches_off =
      (stroke.Modifiers == kShiftMask && !TypesDigit(stroke)) || stroke.Modifiers == kCtrlMask;
  if (const int k = PatternOfKey(stroke.KeyCode); switches_off && k != 0) {
    On(state, k) = false;
    effects.Redraw = true;
  }
}

void SwitchOn(PatternState& state, int k, KeyEffects& effects) {
  if (PatternNumber(k).Shows == PatternSetting::kColourIndex) {
    // Every press, on or not: the colour advances before it is shown, so the first press shows
    // entry 1.
    state.ColourIndex = Step(state.ColourIndex, +1, 0, kPaletteSize - 1);
    On(state, k) = true;
    effects.Redraw = true;
  } else if (bool& on = On(state, k); !on) {
    on = true;
    effects.Redraw = true;
  }
}

void ApplyCharacter(PatternState& state, std::int16_t character, KeyEffects& effects) {
  if (const int k = PatternOfKey(character); k != 0) {
    SwitchOn(state, k, effects);
    return;
  }
  switch (character) {
    case 'q':
    case 'Q':
      effects.Quit = true;
      effects.Redraw = false;  // nothing more is drawn
      return;
    case '+':
    case '-':
      state.PenWidth = Step(state.PenWidth, character == '+' ? +1 : -1, kMinPenWidth, kMaxPenWidth);
      effects.Redraw = true;
      return;
    case ']':
    case '[':
      state.GridCount =
          Step(state.GridCount, character == ']' ? +1 : -1, kMinGridCount, kMaxGridCount);
      effects.Redraw = true;
      return;
    case 'd':
    case 'D':
      SetDefault(state);
      effects.Redraw = true;
      return;
    default:
      return;
  }
}
}  // namespace

KeyEffects ApplyKey(PatternState& state, const KeyStroke& stroke) {
  KeyEffects effects;
  ApplyKeyDown(state, stroke, effects);
  // A press with Ctrl held is a gesture, not typing: Ctrl+- is not "-", Ctrl+q does not quit.
  const bool ctrl = (stroke.Modifiers & kCtrlMask) != 0;
  if (stroke.Character && !ctrl) ApplyCharacter(state, *stroke.Character, effects);
  return effects;
}

bool ClosesMessageBox(const KeyStroke& stroke) {
  const auto closes = [](std::int16_t code) {
    return code == kKeyReturn || code == kKeyEscape || code == kKeySpace;
  };
  return closes(stroke.KeyCode) || (stroke.Character && closes(*stroke.Character));
}
