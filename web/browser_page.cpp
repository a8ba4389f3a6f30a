// The browser page's side of the core: the page's script keeps the canvas, the timer and the
// events, and calls these for the picture, the keys and the hint's blink.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <optional>

#include "hint_blink.h"
#include "key_commands.h"
#include "pattern_state.h"
#include "pixel_buffer.h"
#include "raster_surface.h"

namespace {
PatternState state;
HintBlink blink;
// The picture in the canvas's own pixels and channel order, rebuilt when the canvas changes size.
std::optional<PixelImage> picture;

void Draw() {
  if (!picture) return;
  RasterSurface surface(picture->Size());
  surface.Bind(picture->Buffer());
  ReDraw(state, surface);
}

// Effects as bits for the script: 1 redrawn, 2 help wanted, 4 quit.
int EffectBits(const KeyEffects& effects) {
  return (effects.Redraw ? 1 : 0) | (effects.StartHelp ? 2 : 0) | (effects.Quit ? 4 : 0);
}

int BlinkBits() { return (blink.HintVisible() ? 1 : 0) | (blink.Running() ? 2 : 0); }
}  // namespace

extern "C" {

// A picture of width x height pixels, R,G,B,A, drawn from the current state; its first byte.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vistrel_resize(int width, int height) {
  const PixelSize size{width, height};
  if (!picture || picture->Size() != size) picture.emplace(size, ChannelOrder::kRgba);
  Draw();
  return picture->Buffer().pixels;
}

// One key press; character is -1 when the press typed none. The picture is redrawn in place
// when the key changed it.
EMSCRIPTEN_KEEPALIVE int vistrel_key(int key_code, int modifiers, int character) {
  KeyStroke stroke;
  stroke.KeyCode = static_cast<std::int16_t>(key_code);
  stroke.Modifiers = static_cast<std::int16_t>(modifiers);
  // Characters beyond 16 bits have no command; they still count as typing no digit.
  if (character >= 0)
    stroke.Character = static_cast<std::int16_t>(character > 0x7FFF ? 0x7FFF : character);
  const KeyEffects effects = ApplyKey(state, stroke);
  if (effects.Redraw) Draw();
  return EffectBits(effects);
}

// The hint's blink: 0 starts it, 1 is a tick of its timer, 2 dismisses it. Returns 1 while the
// hint is shown, plus 2 while the timer is to keep ticking.
EMSCRIPTEN_KEEPALIVE int vistrel_blink(int step) {
  if (step == 0) blink.Start();
  if (step == 1) blink.Tick();
  if (step == 2) blink.Dismiss();
  return BlinkBits();
}

EMSCRIPTEN_KEEPALIVE int vistrel_blink_interval() { return HintBlink::kIntervalMs; }
}
