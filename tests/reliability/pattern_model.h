#pragma once

// What the program must be doing after a run of events, written from the key table and the blink
// rules alone, so that tests judge the program against it rather than against itself.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "key_commands.h"
#include "pattern_state.h"

namespace reliability {

struct PatternModel {
  std::array<bool, 10> on{};
  int grid = 20;
  int colour = 0;
  int pen = 2;
  bool hint = true;
  bool timer = true;  // started when the window first appeared
  bool blink_hidden = false;
  int blink_count = 1;
  int redraws = 0;
  int help_starts = 0;
  int boxes = 0;
  bool ended = false;
  // Where the session draws the help failure box into the picture, the box is modal: it stays
  // up after a failed F1 until Enter, Space or Escape or a click on its button, and every other
  // key and click does nothing meanwhile. The blink goes on under it.
  bool drawn_box = false;
  bool box_up = false;

  void Dismiss() {
    timer = false;
    hint = false;
  }
  void Tick() {
    if (blink_count == 2) {
      timer = false;
      hint = false;
    } else if (!blink_hidden) {
      hint = false;
      blink_hidden = true;
    } else {
      hint = true;
      ++blink_count;
      blink_hidden = false;
    }
  }
  // `ch`: the character the same press types. Shift switches off only when that is no digit
  // (on layouts that type digits with Shift it is the digit); Ctrl alone switches off always.
  void KeyDown(int code, int shift, bool opener_starts, std::optional<int> ch = std::nullopt) {
    if (code == kKeyF1 && shift == 0) {
      ++help_starts;
      if (!opener_starts) {
        ++boxes;
        box_up = drawn_box;
        return;  // the box ends the key-down handling: the hint stays
      }
    }
    const bool digit = ch && *ch >= '0' && *ch <= '9';
    if (((shift == 1 && !digit) || shift == 2) && code >= '1' && code <= '9') {
      on[static_cast<std::size_t>(code - '0')] = false;
      ++redraws;
    }
    Dismiss();
  }
  // A press with Ctrl held acts on no character.
  void KeyPress(int ch, int shift = 0) {
    Dismiss();
    if ((shift & 2) != 0) return;
    if (ch == 'q' || ch == 'Q') {
      ended = true;
    } else if ((ch >= '1' && ch <= '5') || (ch >= '7' && ch <= '9')) {
      if (!on[static_cast<std::size_t>(ch - '0')]) {
        on[static_cast<std::size_t>(ch - '0')] = true;
        ++redraws;
      }
    } else if (ch == '6') {
      colour = colour == 15 ? 0 : colour + 1;
      on[6] = true;
      ++redraws;
    } else if (ch == '+') {
      pen = pen == 10 ? 1 : pen + 1;
      ++redraws;
    } else if (ch == '-') {
      pen = pen == 1 ? 10 : pen - 1;
      ++redraws;
    } else if (ch == ']') {
      grid = grid == 60 ? 2 : grid + 1;
      ++redraws;
    } else if (ch == '[') {
      grid = grid == 2 ? 60 : grid - 1;
      ++redraws;
    } else if (ch == 'd' || ch == 'D') {
      pen = 2;
      grid = 20;
      ++redraws;
    }
  }

  // One key press: its key-down part, then the character it typed. A press asks for at most
  // one new picture, however many settings it changed.
  void Press(int code, int shift, std::optional<int> ch, bool opener_starts) {
    if (box_up) {
      if (code == kKeyReturn || code == kKeyEscape || code == kKeySpace || ch == '\r' ||
          ch == ' ' || ch == 27) {
        box_up = false;
      }
      return;
    }
    const int before = redraws;
    KeyDown(code, shift, opener_starts, ch);
    if (ch) KeyPress(*ch, shift);
    redraws = std::min(redraws, before + 1);
  }

  // A click; on_button: on the drawn box's button, if the box is up.
  void Click(bool on_button) {
    if (box_up) {
      box_up = !on_button;
      return;
    }
    Dismiss();
  }

  // The same state in the program's own record, for drawing the expected picture.
  PatternState State() const {
    PatternState s;
    for (std::size_t k = 1; k <= 9; ++k) s.PatternOn[k] = on[k];
    s.GridCount = static_cast<std::int16_t>(grid);
    s.ColourIndex = static_cast<std::int16_t>(colour);
    s.PenWidth = static_cast<std::int16_t>(pen);
    return s;
  }
  std::string Describe() const {
    std::ostringstream out;
    out << "on=";
    for (std::size_t k = 1; k <= 9; ++k) out << (on[k] ? char('0' + k) : '-');
    out << " grid=" << grid << " colour=" << colour << " pen=" << pen << " hint=" << hint
        << " timer=" << timer << " blink=" << blink_hidden << "/" << blink_count
        << " box=" << box_up;
    return out.str();
  }
};

}  // namespace reliability
