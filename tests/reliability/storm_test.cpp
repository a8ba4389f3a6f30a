// The real program under a storm of real keys and under held keys with X auto-repeat: it stays
// alive, keeps its memory, keeps up, and its picture always belongs to its state.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "file_text.h"
#include "xvfb_support.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using e2e::PollUntil;
using e2e::ProcessOptions;
using e2e::VistrelOnXvfb;

// Every key of the storm ("q" and "Q" left out) and how often it comes.
std::vector<std::pair<XKey, int>> StormKeys() {
  std::vector<std::pair<XKey, int>> keys;
  const char* shifted = ")!@#$%^&*(";
  for (int d = 0; d <= 9; ++d) {
    const auto code = static_cast<std::int16_t>('0' + d);
    const bool command = d >= 1 && d <= 9;
    keys.push_back({{std::to_string(d), code, 0, '0' + d}, command ? 8 : 1});
    keys.push_back({{"shift+" + std::to_string(d), code, 1, shifted[d]}, command ? 6 : 1});
  }
  keys.push_back({{"plus", 0, 1, '+'}, 8});
  keys.push_back({{"minus", 0, 0, '-'}, 8});
  keys.push_back({{"bracketleft", 0, 0, '['}, 8});
  keys.push_back({{"bracketright", 0, 0, ']'}, 8});
  keys.push_back({{"d", 68, 0, 'd'}, 2});
  keys.push_back({{"D", 68, 1, 'D'}, 2});
  keys.push_back({{"F1", 112, 0, -1}, 2});
  for (int f = 2; f <= 12; ++f) keys.push_back({{"F" + std::to_string(f), 0, 0, -1}, 1});
  for (char l = 'a'; l <= 'z'; ++l) {
    if (l == 'd' || l == 'q') continue;
    keys.push_back({{std::string(1, l), 0, 0, l}, 1});
    const char upper = static_cast<char>(l - 'a' + 'A');
    keys.push_back({{std::string(1, upper), 0, 1, upper}, 1});
  }
  keys.push_back({{"space", 0, 0, ' '}, 1});
  keys.push_back({{"Tab", 0, 0, '\t'}, 1});
  keys.push_back({{"Escape", 0, 0, 27}, 1});
  return keys;
}

int CountLines(const fs::path& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// A document opener that only notes that it was started, one line per start.
fs::path FakeOpener(const fs::path& dir, const fs::path& record) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  WriteScript(bin / "xdg-open", "echo \"$1\" >> '" + record.string() + "'\n");
  return bin;
}

TEST(KeyStorm, TwoThousandRandomKeysLeaveItAliveAnsweringAndItsMemoryFlat) {
  std::mt19937_64 rng(SeedFrom("VISTREL_STORM_SEED"));
  const auto catalogue = StormKeys();
  std::vector<int> weights;
  for (const auto& k : catalogue) weights.push_back(k.second);
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());

  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const fs::path opened = temp.filePath("opened").toStdString();
  const fs::path bin = FakeOpener(temp.path().toStdString(), opened);
  VistrelOnXvfb v(XvfbOptions::Screen(1280, 720));
  ProcessOptions options;
  options.env.insert("PATH", QString::fromStdString(bin.string()) + ":" +
                                 options.env.value("PATH", "/usr/bin:/bin"));
  // Under AddressSanitizer freed blocks wait in its quarantine (256 MB) before reuse: growth
  // that is no leak. Without it the resident memory means what it does in a plain build; leaks
  // are still reported at exit.
  options.env.insert("ASAN_OPTIONS", "quarantine_size_mb=0");
  ASSERT_FALSE(v.Start(VISTREL_BINARY, options).isNull());
  const QSize screen(v.x.Width(), v.x.Height());

  constexpr int kKeys = 2000;
  constexpr int kBatch = 100;
  PatternModel model;
  long rss_at_500 = -1;
  long rss_at_2000 = -1;
  const Clock::time_point storm_start = Clock::now();
  for (int sent = 0; sent < kKeys;) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "2"};
    std::ostringstream batch;
    for (int i = 0; i < kBatch; ++i, ++sent) {
      const XKey& key = catalogue[pick(rng)].first;
      argv.push_back(key.name);
      batch << key.name << ' ';
      Apply(model, key);
    }
    const auto result = v.x.Run(argv, 60s);
    ASSERT_TRUE(result.Ok()) << "xdotool: " << result.err;
    ASSERT_TRUE(v.app->Running()) << "ended during keys " << sent - kBatch << ".." << sent << ": "
                                  << *v.app->WaitFor(0ms) << "; keys: " << batch.str();
    if (sent == 500 || sent == kKeys) {
      // Caught up when the screen shows the state the keys so far lead to.
      ASSERT_TRUE(WaitForPicture(v.x, ExpectedPicture(model, screen), Clock::now(),
                                 e2e::kStepTimeout, "after key " + std::to_string(sent)))
          << "model: " << model.Describe();
      (sent == 500 ? rss_at_500 : rss_at_2000) = ResidentKb(v.app->Pid());
    }
  }
  const double storm_seconds = Ms(Clock::now() - storm_start) / 1000;

  // Each F1 started the opener once; none was lost or doubled.
  EXPECT_TRUE(PollUntil([&] { return CountLines(opened) == model.help_starts; }, e2e::kStepTimeout))
      << CountLines(opened) << " opener starts for " << model.help_starts << " F1 presses";

  // And it answers the next key at once: every pattern off, then the colour bars.
  Clock::time_point sent_at = Clock::now();
  v.x.Key("shift+1 shift+2 shift+3 shift+4 shift+5 shift+6 shift+7 shift+8 shift+9 5");
  for (int k = 1; k <= 9; ++k) model.KeyDown(static_cast<std::int16_t>('0' + k), 1, true);
  model.KeyPress('5');
  const auto answer =
      WaitForPicture(v.x, ExpectedPicture(model, screen), sent_at, e2e::kStepTimeout, "answer");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(e2e::CheckBars(v.x.Capture()), "");
  EXPECT_TRUE(v.app->Running());

  ASSERT_GT(rss_at_500, 0);
  ASSERT_GT(rss_at_2000, 0);
  const long growth = rss_at_2000 - rss_at_500;
  std::cout << "key storm: " << kKeys << " keys in " << storm_seconds << " s, " << model.help_starts
            << " F1, VmRSS " << rss_at_500 << " kB at key 500, " << rss_at_2000
            << " kB at key 2000 (growth " << growth << " kB), answer in " << Ms(*answer) << " ms"
            << std::endl;
  EXPECT_LT(growth, 5 * 1024) << "resident memory grew by " << growth << " kB";
}

// A held key: its line of repeats while X auto-repeat runs, then the release.
struct HeldCase {
  const char* name;
  XKey key;
  // The one setting the repeats change, read off the screen; the rest of the state is known.
  std::optional<PatternModel> (*read)(const QImage& screen, PatternModel model);
  XKey answer;  // a key pressed after the release, whose effect is known
};

// Pen width: how thick the first inner row of the grid is.
std::optional<PatternModel> ReadPen(const QImage& s, PatternModel model) {
  const auto runs = e2e::WhiteRunsInColumn(s, s.width() / model.grid / 2);
  if (runs.size() < 3) return std::nullopt;
  model.pen = runs[1].length;
  return model;
}

// Divisions: one row line per division and one for the border.
std::optional<PatternModel> ReadGrid(const QImage& s, PatternModel model) {
  // Left of the first column line even at 60 divisions, right of the border at pen 10.
  const auto runs = e2e::WhiteRunsInColumn(s, 20);
  model.grid = static_cast<int>(runs.size()) - 1;
  if (model.grid < 2 || model.grid > 60) return std::nullopt;
  return model;
}

// Colour: which palette entry fills the screen.
std::optional<PatternModel> ReadColour(const QImage& s, PatternModel model) {
  const auto& palette = e2e::PaletteRgb();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if ((s.pixel(s.width() / 2, s.height() / 2) & 0xFFFFFFU) == (palette[i] & 0xFFFFFFU)) {
      model.colour = static_cast<int>(i);
      return model;
    }
  }
  return std::nullopt;
}

TEST(HeldKeys, AutoRepeatAt4kLeavesNoBacklogAndAPictureOfTheState) {
  VistrelOnXvfb v(XvfbOptions::Screen(3840, 2160));
  v.app = LaunchCovering(v.x);
  ASSERT_TRUE(v.app->Running());
  ASSERT_TRUE(v.x.Run({"xset", "r", "on"}).Ok());
  ASSERT_TRUE(v.x.Run({"xset", "r", "rate", "250", "30"}).Ok());
  const QSize screen(v.x.Width(), v.x.Height());

  PatternModel model;
  const XKey one{"1", '1', 0, '1'};
  v.x.Key(one.name);
  Apply(model, one);
  ASSERT_TRUE(
      WaitForPicture(v.x, ExpectedPicture(model, screen), Clock::now(), e2e::kStepTimeout, "grid"));

  // A key at rest, for comparison: how long one frame at this size takes to show.
  const XKey minus{"minus", 0, 0, '-'};
  Clock::time_point sent = Clock::now();
  v.x.Key(minus.name);
  Apply(model, minus);
  const auto at_rest = WaitForPicture(v.x, ExpectedPicture(model, screen), sent, 5s, "at rest");
  ASSERT_TRUE(at_rest.has_value());
  std::cout << "a key at rest shown in " << Ms(*at_rest) << " ms" << std::endl;

  const HeldCase cases[] = {
      {"plus", {"plus", 0, 1, '+'}, ReadPen, {"minus", 0, 0, '-'}},
      {"bracketright", {"bracketright", 0, 0, ']'}, ReadGrid, {"bracketleft", 0, 0, '['}},
      {"6", {"6", '6', 0, '6'}, ReadColour, {"shift+6", '6', 1, '^'}},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(v.x.Run({"xdotool", "keydown", c.key.name}).Ok());
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(v.x.Run({"xdotool", "keyup", c.key.name}).Ok());
    const Clock::time_point released = Clock::now();

    // When the screen stops changing: the strips are watched until they have stayed the same
    // for a whole second.
    std::vector<QImage> last;
    Clock::time_point last_change = released;
    PollUntil(
        [&] {
          std::vector<QImage> now;
          for (const QRect& r : Strips(screen)) now.push_back(v.x.Capture(r));
          if (last.empty()) {
            last = std::move(now);  // what the screen showed at the release
          } else if (now != last) {
            last = std::move(now);
            last_change = Clock::now();
          }
          return Clock::now() - last_change > 1s;
        },
        e2e::kStepTimeout, 2ms);
    const double settle_ms = Ms(last_change - released);
    EXPECT_LT(settle_ms, 2 * Ms(*at_rest) + 500) << "frames went on after the release";

    // Settled on the picture of one state reachable by repeats of the key, and staying there.
    std::optional<PatternModel> settled;
    QImage expected;
    const bool ok = PollUntil(
        [&] {
          const QImage shot = v.x.Capture();
          PatternModel repeated = model;
          Apply(repeated, c.key);  // at least the first press arrived
          settled = c.read(shot, repeated);
          if (!settled) return false;
          expected = ExpectedPicture(*settled, screen);
          return FirstDifference(shot, expected).empty();
        },
        e2e::kStepTimeout, 10ms);
    ASSERT_TRUE(ok) << "no picture of a state after the release; last read: "
                    << (settled ? settled->Describe() : "nothing") << "; saved "
                    << e2e::SaveScreenshot(v.x.Capture(), std::string("held-") + c.name);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(FirstDifference(v.x.Capture(), expected), "") << "the picture moved on by itself";
    model = *settled;

    // No backlog: the next key shows at once.
    sent = Clock::now();
    v.x.Key(c.answer.name);
    Apply(model, c.answer);
    const auto answer = WaitForPicture(v.x, ExpectedPicture(model, screen), sent, 5s, c.name);
    ASSERT_TRUE(answer.has_value());
    std::cout << "held " << c.name << " 3 s: settled at " << model.Describe() << " " << settle_ms
              << " ms after the release (last change); next key shown in " << Ms(*answer) << " ms"
              << std::endl;
    // Some 80 repeats drawn one by one would hold the next key back by many frames.
    EXPECT_LT(Ms(*answer), 2 * Ms(*at_rest) + 500) << "a backlog of repeats delays the next key";
    ASSERT_TRUE(v.app->Running());
  }
}

}  // namespace
}  // namespace reliability
