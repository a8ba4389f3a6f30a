// libFuzzer target: a byte stream read as key presses, clicks, blink ticks, exposures, density
// and notice changes and idle moments: PatternApp on a fake window, keys through the US keymap
// and the program's own XKB translation, or handed over raw as any back end could. Whatever
// arrives, the settings stay in their ranges, a round of the loop sends one frame at most, and the
// window shows the picture the state describes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless_app.h"
#include "pattern_state.h"
#include "raster_surface.h"
#include "us_keyboard.h"
#include "user_texts.h"

namespace {

constexpr PixelSize kScreen{160, 100};

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "key_fuzzer: %s\n", what);
  std::abort();
}

// The input, consumed a byte at a time; zeros once it runs out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t Next16() { return static_cast<std::uint16_t>(Next() | Next() << 8); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// key_fuzzer's keys in its order, so that the seeds press the same keys: the commands, the digit
// row shifted, F1, and some without a command. Empty: a keycode the keymap has nothing for.
const char* const kChords[] = {"AE01",       "AE02",       "AE03",
                               "AE04",       "AE05",       "AE06",
                               "AE07",       "AE08",       "AE09",
                               "AE10",       "shift+AE01", "shift+AE02",
                               "shift+AE03", "shift+AE04", "shift+AE05",
                               "shift+AE06", "shift+AE07", "shift+AE08",
                               "shift+AE09", "shift+AE12", "AE11",
                               "AD11",       "AD12",       "AC03",
                               "FK01",       "FK02",       "AC01",
                               "ESC",        "LFSH",       "SPCE",
                               "RTRN",       "AD01",       ""};
constexpr std::size_t kKeyCount = sizeof kChords / sizeof kChords[0];

std::unique_ptr<UsKeyboard> keyboard;

std::vector<std::string> Modifiers(std::uint8_t bits) {
  std::vector<std::string> held;
  if (bits & 1) held.emplace_back("shift");
  if (bits & 2) held.emplace_back("ctrl");
  if (bits & 4) held.emplace_back("alt");
  if (bits & 8) held.emplace_back("numlock");
  if (bits & 16) held.emplace_back("super");
  return held;
}

// A key press through the keymap: a listed key, or any keycode, with the modifiers held; with
// `raw`, the same bytes as a stroke handed over as it stands, any code, modifier bits and
// character.
KeyStroke MakeKey(Bytes& in, bool raw) {
  const std::uint8_t form = in.Next();
  const std::uint8_t mods = in.Next();
  const std::uint8_t scan = form & 0x80 ? in.Next() : 0;
  KeyStroke stroke;
  if ((form & 0x40) == 0) {
    const std::string listed = kChords[form % kKeyCount];
    if (listed.empty()) {
      stroke = keyboard->Press(Modifiers(mods), 0);
    } else {
      std::string chord;
      for (const std::string& held : Modifiers(mods)) chord += held + "+";
      stroke = keyboard->Press(chord + listed);
    }
  } else {
    const std::uint16_t key = in.Next16();
    stroke = keyboard->Press(Modifiers(mods), scan != 0 ? scan : key & 0xFFU);
    if (raw) {
      stroke.KeyCode = static_cast<std::int16_t>(key);
      stroke.Character.reset();
    }
    for (int n = (form >> 1) & 3; n > 0; --n) {
      const auto unit = static_cast<std::int16_t>(in.Next16());
      if (raw && !stroke.Character) stroke.Character = unit;
    }
  }
  if (raw) stroke.Modifiers = static_cast<std::int16_t>(mods | (scan << 8));
  return stroke;
}

void CheckRanges(const Session& session) {
  const PatternState& s = session.State();
  if (s.PenWidth < kMinPenWidth || s.PenWidth > kMaxPenWidth) Finding("pen width out of range");
  if (s.GridCount < kMinGridCount || s.GridCount > kMaxGridCount) Finding("grid out of range");
  if (s.ColourIndex < 0 || s.ColourIndex >= kPaletteSize) Finding("colour out of range");
}

// A round of the loop: at most one frame, of areas inside the picture.
void Idle(HeadlessApp& run) {
  const std::size_t before = run.window.Presents().size();
  run.Idle();
  const auto& presents = run.window.Presents();
  if (presents.size() > before + 1) Finding("more than one frame in one round");
  if (presents.size() == before + 1) {
    for (const PixelRect& r : presents.back()) {
      if (r.left < 0 || r.top < 0 || r.right > kScreen.width || r.bottom > kScreen.height ||
          r.left >= r.right || r.top >= r.bottom) {
        Finding("a frame's area is empty or outside the picture");
      }
    }
  }
}

bool InAny(const std::vector<PixelRect>& areas, int x, int y) {
  for (const PixelRect& r : areas) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

// The window's picture, composed from every frame so far, against the session's picture drawn
// afresh in one go, and outside the text against the state drawn afresh the long way.
void CheckPicture(HeadlessApp& run) {
  const Session& session = run.app.State();
  PixelImage fresh(kScreen);
  session.Render(fresh.Buffer());
  PixelImage patterns(kScreen);
  RasterSurface surface(kScreen);
  surface.Bind(patterns.Buffer());
  ReDrawEveryPattern(session.State(), surface);
  surface.Unbind();
  const std::vector<PixelRect> text = session.TextAreas();
  const PixelImage& shown = run.window.Shown();
  for (int y = 0; y < kScreen.height; ++y) {
    for (int x = 0; x < kScreen.width; ++x) {
      if (shown.Pixel(x, y) != fresh.Pixel(x, y)) Finding("picture differs from a fresh one");
      if (!InAny(text, x, y) && shown.Pixel(x, y) != patterns.Pixel(x, y)) {
        Finding("picture differs from the state");
      }
    }
  }
}

// Nothing on standard error but the notices the program was told of.
bool OnlyNotices(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("vistrel: ", 0) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  keyboard = std::make_unique<UsKeyboard>();
  // Every listed key is in the keymap, or the seeds would press nothing.
  for (const char* chord : kChords) {
    if (*chord != '\0') keyboard->Press(chord);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  HeadlessApp run(kScreen);
  while (!in.Empty() && !run.app.State().Ended()) {
    const std::uint8_t op = in.Next();
    switch (op % 8) {
      case 0:
      case 1:
      case 2:  // a key through the keymap
        run.app.Key(MakeKey(in, false));
        break;
      case 3:  // a key as a back end might hand it over
        run.app.Key(MakeKey(in, true));
        break;
      case 4:  // a click anywhere, or just outside
        run.app.Click({in.Next() % (kScreen.width + 8) - 4, in.Next() % (kScreen.height + 8) - 4});
        break;
      case 5:  // a blink step, only while the blink runs, as the timer would
        if (run.loop.TimerArmed()) run.app.OnBlinkTick();
        break;
      case 6: {
        if (op & 0x40) {  // a new density, and the notice that the picture is not exact, or none
          static constexpr double kScales[] = {1, 1.25, 1.5, 2};
          const double scale = kScales[(op >> 4) & 3];
          run.app.PictureChanged(kScreen, scale);
          run.app.NoticeChanged(
              op & 0x80 ? std::optional<std::string>(ScaleNoticeText(std::lround(scale * 100)))
                        : std::nullopt);
          break;
        }
        // The window system lost a quarter of the picture, or all of it.
        const int qx = (op >> 4) & 1;
        const int qy = (op >> 5) & 1;
        const PixelRect quarter{qx * kScreen.width / 2, qy * kScreen.height / 2,
                                (qx + 1) * kScreen.width / 2, (qy + 1) * kScreen.height / 2};
        run.app.Exposed(op & 0x80 ? PixelRect{0, 0, kScreen.width, kScreen.height} : quarter);
        break;
      }
      default:  // idle: the loop presents what is pending; now and then the picture is judged
        Idle(run);
        if (op & 0x80) CheckPicture(run);
        break;
    }
    CheckRanges(run.app.State());
    if (!OnlyNotices(run.err.str())) Finding("standard error holds more than the notice");
  }
  if (!run.app.State().Ended()) {
    Idle(run);
    CheckPicture(run);
  }
  return 0;
}
