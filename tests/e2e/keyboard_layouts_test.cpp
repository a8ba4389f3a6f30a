// The key commands on other keyboard layouts: setxkbmap on the private server, then real key
// presses by X keycode, the way a user of that layout types them. Each screen is compared pixel
// for pixel with vistrel-render's picture of the state the keys should have reached.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "image_difference.h"
#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// What the screen should show.
struct Picture {
  std::string patterns;  // "" or e.g. "14"
  int pen = 2;
  int grid = 20;
  int colour = 0;

  std::string Describe() const {
    std::ostringstream out;
    out << "patterns [" << patterns << "] pen " << pen << " grid " << grid << " colour " << colour;
    return out.str();
  }
  bool operator<(const Picture& o) const {
    return std::tie(patterns, pen, grid, colour) < std::tie(o.patterns, o.pen, o.grid, o.colour);
  }
};

// How a user of one layout types each command, in xdotool's syntax with X keycodes (10 to 18
// are the main keyboard's first nine digit-row keys; 108 is the right Alt key, AltGr).
struct Layout {
  const char* name;
  const char* layout;
  const char* variant;
  std::array<const char*, 9> on;   // the keys that type "1" to "9"
  std::array<const char*, 9> off;  // switching patterns 1 to 9 off
  const char* pen_up;
  const char* pen_down;
  const char* grid_up;
  const char* grid_down;
  const char* defaults;
  const char* quit;
};

const Layout kLayouts[] = {
    {"us",
     "us",
     "",
     {"10", "11", "12", "13", "14", "15", "16", "17", "18"},
     {"shift+10", "shift+11", "shift+12", "shift+13", "shift+14", "shift+15", "shift+16",
      "shift+17", "shift+18"},
     "shift+21",
     "20",
     "35",
     "34",
     "40",
     "24"},
    // AZERTY: the digits need Shift, so Ctrl switches off; "-" is the 6 key, the brackets AltGr.
    {"fr",
     "fr",
     "",
     {"shift+10", "shift+11", "shift+12", "shift+13", "shift+14", "shift+15", "shift+16",
      "shift+17", "shift+18"},
     {"ctrl+10", "ctrl+11", "ctrl+12", "ctrl+13", "ctrl+14", "ctrl+15", "ctrl+16", "ctrl+17",
      "ctrl+18"},
     "shift+21",
     "15",
     "108+20",
     "108+14",
     "40",
     "38"},
    // Czech: Shift types the digits; without it the keys type ě š č ř ž, taken as the US 2 to 6
    // (ý á í on 7 to 9 are Latin-1, so those need Shift).
    {"cz",
     "cz",
     "",
     {"shift+10", "11", "shift+12", "13", "14", "15", "shift+16", "shift+17", "shift+18"},
     {"ctrl+10", "ctrl+11", "ctrl+12", "ctrl+13", "ctrl+14", "ctrl+15", "ctrl+16", "ctrl+17",
      "ctrl+18"},
     "10",
     "61",
     "108+35",
     "108+34",
     "40",
     "24"},
    // Programmer Dvorak: the digits lie with Shift on keys in another order.
    {"us_dvp",
     "us",
     "dvp",
     {"shift+14", "shift+17", "shift+13", "shift+18", "shift+12", "shift+19", "shift+11",
      "shift+20", "shift+15"},
     {"ctrl+10", "ctrl+11", "ctrl+12", "ctrl+13", "ctrl+14", "ctrl+15", "ctrl+16", "ctrl+17",
      "ctrl+18"},
     "18",
     "48",
     "19",
     "11",
     "43",
     "53"},
    // Russian: digits as on US; the letter keys type Cyrillic and act as their US letters.
    {"ru",
     "ru",
     "",
     {"10", "11", "12", "13", "14", "15", "16", "17", "18"},
     {"shift+10", "shift+11", "shift+12", "shift+13", "shift+14", "shift+15", "shift+16",
      "shift+17", "shift+18"},
     "shift+21",
     "20",
     "35",
     "34",
     "40",
     "24"},
};

void PrintTo(const Layout& l, std::ostream* out) { *out << l.name; }

struct Step {
  std::string keys;
  Picture expected;
};

// Every pattern on and off, the colour stepped twice, pen and grid up and down, the defaults.
std::vector<Step> Steps(const Layout& l) {
  std::vector<Step> steps;
  for (int k : {1, 2, 3, 4, 5, 7, 8, 9}) {
    steps.push_back({l.on[static_cast<std::size_t>(k - 1)], {std::to_string(k)}});
    steps.push_back({l.off[static_cast<std::size_t>(k - 1)], {}});
  }
  steps.push_back({l.on[5], {"6", 2, 20, 1}});
  steps.push_back({l.on[5], {"6", 2, 20, 2}});
  steps.push_back({l.off[5], {"", 2, 20, 2}});
  steps.push_back({l.on[0], {"1", 2, 20, 2}});
  steps.push_back({l.pen_up, {"1", 3, 20, 2}});
  steps.push_back({l.pen_up, {"1", 4, 20, 2}});
  steps.push_back({l.pen_down, {"1", 3, 20, 2}});
  steps.push_back({l.grid_up, {"1", 3, 21, 2}});
  steps.push_back({l.grid_down, {"1", 3, 20, 2}});
  steps.push_back({l.grid_down, {"1", 3, 19, 2}});
  steps.push_back({l.defaults, {"1", 2, 20, 2}});
  return steps;
}

// vistrel-render's picture of each state, made once per state.
class ExpectedPictures {
 public:
  const QImage& Of(const Picture& p) {
    auto found = cache_.find(p);
    if (found != cache_.end()) return found->second;
    const std::string file =
        dir_.filePath(QStringLiteral("picture-%1.png").arg(cache_.size())).toStdString();
    std::string patterns;
    for (char c : p.patterns)
      patterns += patterns.empty() ? std::string(1, c) : "," + std::string(1, c);
    const CommandResult run = RunCommand(
        {VISTREL_RENDER_BINARY, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
         "--patterns", patterns.empty() ? "none" : patterns, "--pen", std::to_string(p.pen),
         "--grid", std::to_string(p.grid), "--color", std::to_string(p.colour), "-o", file},
        QProcessEnvironment::systemEnvironment(), std::chrono::milliseconds(30000));
    QImage image;
    if (run.Ok())
      image = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(image.isNull()) << "vistrel-render failed: " << run.err;
    return cache_.emplace(p, image).first->second;
  }

 private:
  QTemporaryDir dir_;
  std::map<Picture, QImage> cache_;
};

bool SameScreen(const QImage& screen, const QImage& expected) {
  return screen.size() == expected.size() &&
         screen.convertToFormat(QImage::Format_RGB32) == expected;
}

class KeyboardLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(KeyboardLayouts, EveryCommandFromTheMainKeyboard) {
  const Layout& l = GetParam();
  VistrelOnXvfb v(XvfbOptions::Screen(kWidth, kHeight));
  std::vector<std::string> setxkbmap = {"setxkbmap", "-layout", l.layout};
  if (*l.variant != '\0') setxkbmap.insert(setxkbmap.end(), {"-variant", l.variant});
  const CommandResult set = v.x.Run(setxkbmap);
  ASSERT_TRUE(set.Ok()) << "setxkbmap: " << set.err;
  const CommandResult query = v.x.Run({"setxkbmap", "-query"});
  ASSERT_NE(query.out.find(l.layout), std::string::npos) << query.out;
  ASSERT_FALSE(v.Start().isNull());

  ExpectedPictures pictures;
  int number = 0;
  for (const Step& step : Steps(l)) {
    ++number;
    SCOPED_TRACE("step " + std::to_string(number) + ", keys " + step.keys + ": " +
                 step.expected.Describe());
    const QImage& expected = pictures.Of(step.expected);
    ASSERT_FALSE(expected.isNull());
    v.x.Key(step.keys);
    const auto shot =
        v.x.CaptureUntil([&](const QImage& s) { return SameScreen(s, expected); }, kStepTimeout);
    ASSERT_TRUE(shot.met) << "screen differs from the expected picture, first difference at "
                          << FirstDifference(shot.image, expected) << "; saved to "
                          << SaveScreenshot(shot.image, std::string("layout-") + l.name + "-step-" +
                                                            std::to_string(number));
    ASSERT_TRUE(v.app->Running());
  }

  v.x.Key(l.quit);
  const auto status = v.app->WaitFor(kStepTimeout);
  ASSERT_TRUE(status.has_value()) << "still running after the q key";
  EXPECT_TRUE(status->ExitedWith(0)) << *status;
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
