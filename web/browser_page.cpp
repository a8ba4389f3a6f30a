// The browser page's side of the core: the page's script keeps the canvas, the timer and the
// events, and turns them into the session's calls; the session decides and draws, text included.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "help_tab_opener.h"
#include "key_commands.h"
#include "pattern_table.h"
#include "pixel_buffer.h"
#include "session.h"
#include "user_texts.h"

namespace {
// A page cannot close itself: q leaves full screen and the page goes on.
Session session(QuitMeaning::kLeaveFullScreen);
// The picture in the canvas's own pixels and channel order, rebuilt when the canvas changes size.
std::optional<PixelImage> picture;
// The strips drawn again by the last event, for the script to put on the canvas: their count,
// then left, top, right, bottom of each.
std::vector<std::int32_t> changed_strips{0};
MessageBoxText help_failure;

void RenderArea(const PixelRect& area) {
  PixelBuffer whole = picture->Buffer();
  PixelBuffer band = whole;
  band.pixels = whole.pixels + area.top * whole.stride + area.left * 4;
  band.width = area.right - area.left;
  band.height = area.bottom - area.top;
  session.Render(band, {area.left, area.top});
}

void RenderAll() { session.Render(picture->Buffer()); }

// Effects as bits for the script: 1 redrawn, 2 text strips drawn again, 4 quit, 8 help failed
// (16, the help asked for, is vistrel_key's). The text strips that stood before the event and
// those that stand now are drawn again.
int Present(const SessionEffects& effects, const std::vector<PixelRect>& before) {
  changed_strips.assign(1, 0);
  if (picture && effects.Redraw) {
    RenderAll();
  } else if (picture && effects.TextChanged) {
    std::vector<PixelRect> strips = before;
    for (const PixelRect& area : session.TextAreas()) {
      if (std::find(strips.begin(), strips.end(), area) == strips.end()) strips.push_back(area);
    }
    for (const PixelRect& area : strips) {
      RenderArea(area);
      changed_strips.insert(changed_strips.end(), {area.left, area.top, area.right, area.bottom});
      ++changed_strips[0];
    }
  }
  if (effects.HelpFailure) help_failure = *effects.HelpFailure;
  return (effects.Redraw ? 1 : 0) | (effects.TextChanged ? 2 : 0) | (effects.Quit ? 4 : 0) |
         (effects.HelpFailure ? 8 : 0);
}
}  // namespace

extern "C" {

// A picture of width x height pixels, R,G,B,A, on a screen of this scale (device pixels per CSS
// pixel), drawn whole; its first byte.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vistrel_resize(int width, int height, double scale) {
  const PixelSize size{width, height};
  session.SetPicture(size, scale);
  if (!picture || picture->Size() != size) picture.emplace(size, ChannelOrder::kRgba);
  RenderAll();
  return picture->Buffer().pixels;
}

// The page is on screen: the hint's blink starts. Returns whether its timer is to tick.
EMSCRIPTEN_KEEPALIVE int vistrel_start() {
  session.Start();
  return session.BlinkRunning() ? 1 : 0;
}

// One tick of the blink's timer; effects as bits.
EMSCRIPTEN_KEEPALIVE int vistrel_tick() {
  const std::vector<PixelRect> before = session.TextAreas();
  return Present(session.Tick(), before);
}

EMSCRIPTEN_KEEPALIVE int vistrel_blink_running() { return session.BlinkRunning() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int vistrel_blink_interval() { return HintBlink::kIntervalMs; }

// One key press; character is -1 when the press typed none. Effects as bits, and 16 when the key
// asked for the help page.
EMSCRIPTEN_KEEPALIVE int vistrel_key(int key_code, int modifiers, int character) {
  KeyStroke stroke;
  stroke.KeyCode = static_cast<std::int16_t>(key_code);
  stroke.Modifiers = static_cast<std::int16_t>(modifiers);
  // Characters beyond 16 bits have no command; they still count as typing no digit.
  if (character >= 0)
    stroke.Character = static_cast<std::int16_t>(character > 0x7FFF ? 0x7FFF : character);
  const std::vector<PixelRect> before = session.TextAreas();
  HelpTabOpener opener;
  const int bits = Present(session.Key(stroke, opener), before);
  return bits | (opener.Asked() ? 16 : 0);
}

EMSCRIPTEN_KEEPALIVE int vistrel_click() {
  const std::vector<PixelRect> before = session.TextAreas();
  return Present(session.Click(), before);
}

// Which notice stands over the picture: 0 none, 1 the browser's zoom at percent, 2 a
// pinch-zoom. Effects as bits.
EMSCRIPTEN_KEEPALIVE int vistrel_notice(int which, int percent) {
  std::optional<std::string> notice;
  if (which == 1) notice = BrowserZoomNoticeText(percent);
  if (which == 2) notice = PinchZoomNoticeText();
  const std::vector<PixelRect> before = session.TextAreas();
  return Present(session.SetNotice(std::move(notice)), before);
}

// The page is not full screen: the prompt to make it so stands under the hint.
EMSCRIPTEN_KEEPALIVE int vistrel_full_screen_prompt(int shown) {
  const std::vector<PixelRect> before = session.TextAreas();
  return Present(session.SetFullScreenPrompt(shown != 0), before);
}

// The strips the last event drew again: their count, then left, top, right, bottom of each.
EMSCRIPTEN_KEEPALIVE const std::int32_t* vistrel_changed_strips() { return changed_strips.data(); }

// Whether a key code is a pattern's key, whose Ctrl combination is the page's, not the browser's.
EMSCRIPTEN_KEEPALIVE int vistrel_pattern_key(int key_code) {
  return PatternOfKey(key_code) != 0 ? 1 : 0;
}

// The last help failure's box: 0 its caption, 1 its text; UTF-8, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* vistrel_help_failure(int part) {
  return part == 0 ? help_failure.Caption.c_str() : help_failure.Text.c_str();
}
}
