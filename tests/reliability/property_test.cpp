// Long random runs of keys, clicks, blink ticks and idle moments against the model: PatternApp on
// a fake window, keys through the US keymap and the program's own XKB translation. Seeded;
// VISTREL_PROPERTY_SEED and VISTREL_PROPERTY_EVENTS replay a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "headless_app.h"
#include "model_picture.h"
#include "pattern_model.h"
#include "us_keyboard.h"

namespace {

constexpr PixelSize kScreen{320, 200};

// One key press and what the model must make of it: the key-down's code and modifiers and the
// character typed. A chord goes through the keymap; a stroke without one is handed over as it
// stands, as another layout's keymap would give it (characters the US keymap cannot type).
struct Stroke {
  std::string chord;
  std::int16_t code;
  std::int16_t shift;
  std::optional<std::int16_t> ch;
  KeyStroke direct{};
};

// Every key the run draws from, with how often it is drawn.
struct Catalogue {
  std::vector<Stroke> strokes;
  std::vector<double> weights;
  void Add(Stroke s, double weight) {
    strokes.push_back(std::move(s));
    weights.push_back(weight);
  }
};

std::int16_t Ch(char c) { return static_cast<std::int16_t>(c); }

Catalogue MakeCatalogue() {
  Catalogue c;
  static const char kShifted[] = ")!@#$%^&*(";
  for (int d = 0; d <= 9; ++d) {
    const std::string key = d == 0 ? "AE10" : "AE0" + std::to_string(d);
    const bool command = d != 0;
    const auto code = static_cast<std::int16_t>(command ? '0' + d : 0);
    const char digit = static_cast<char>('0' + d);
    c.Add({key, code, 0, Ch(digit)}, command ? 6 : 1);
    c.Add({"shift+" + key, code, 1, Ch(kShifted[d])}, command ? 4 : 1);
    c.Add({"ctrl+" + key, code, 2, Ch(digit)}, 0.5);
    c.Add({"alt+" + key, code, 4, Ch(digit)}, 0.5);
    c.Add({"ctrl+shift+" + key, code, 3, Ch(kShifted[d])}, 0.5);
    c.Add({"alt+shift+" + key, code, 5, Ch(kShifted[d])}, 0.5);
  }
  // The settings keys, from the main keyboard and the keypad.
  c.Add({"shift+AE12", 0, 1, Ch('+')}, 5);
  c.Add({"AE11", 0, 0, Ch('-')}, 5);
  c.Add({"KPAD", 0, 0, Ch('+')}, 1);
  c.Add({"KPSU", 0, 0, Ch('-')}, 1);
  c.Add({"AD12", 0, 0, Ch(']')}, 5);
  c.Add({"AD11", 0, 0, Ch('[')}, 5);
  c.Add({"AC03", 'D', 0, Ch('d')}, 2);
  c.Add({"shift+AC03", 'D', 1, Ch('D')}, 1);
  c.Add({"numlock+KP5", 101, 0, Ch('5')}, 0.5);
  c.Add({"KP5", 0, 0, std::nullopt}, 0.2);  // Num Lock off: Begin, which types nothing
  // F1 with every modifier state; only the bare key asks for help.
  c.Add({"FK01", kKeyF1, 0, std::nullopt}, 3);
  c.Add({"shift+FK01", kKeyF1, 1, std::nullopt}, 1);
  c.Add({"ctrl+FK01", kKeyF1, 2, std::nullopt}, 0.5);
  c.Add({"alt+FK01", kKeyF1, 4, std::nullopt}, 0.5);
  // The failure box's keys, and keys without a command.
  c.Add({"RTRN", kKeyReturn, 0, std::nullopt}, 1);
  c.Add({"KPEN", kKeyReturn, 0, std::nullopt}, 0.3);
  c.Add({"ESC", kKeyEscape, 0, std::nullopt}, 1);
  c.Add({"SPCE", kKeySpace, 0, Ch(' ')}, 1);
  c.Add({"shift+SPCE", kKeySpace, 1, Ch(' ')}, 0.3);
  static const char* const kLetters[] = {"AC01", "AC02", "AC04", "AB01", "AB03", "AD02", "AD10"};
  static const char kLetterChars[] = "asfzcwp";
  for (std::size_t i = 0; i < std::size(kLetters); ++i) {
    const char l = kLetterChars[i];
    c.Add({kLetters[i], static_cast<std::int16_t>(l - 'a' + 'A'), 0, Ch(l)}, 0.1);
  }
  for (int f = 2; f <= 12; ++f) {
    c.Add({"FK" + std::string(f < 10 ? "0" : "") + std::to_string(f),
           static_cast<std::int16_t>(kKeyF1 + f - 1), 0, std::nullopt},
          0.1);
  }
  c.Add({"LFSH", 0, 0, std::nullopt}, 0.5);  // the modifier's own press holds nothing yet
  c.Add({"LEFT", 0, 0, std::nullopt}, 0.2);
  c.Add({"super+AE01", '1', 0, Ch('1')}, 0.2);
  c.Add({"", 0, 0, 0xE9, {0, 0, 0xE9}}, 0.2);
  c.Add({"", 0, 0, 0x20AC, {0, 0, 0x20AC}}, 0.2);
  c.Add({"", 0, 0, static_cast<std::int16_t>(0xD83D), {0, 0, static_cast<std::int16_t>(0xD83D)}},
        0.2);
  // The end of the program: rare, each one starts a new window.
  c.Add({"AD01", 'Q', 0, Ch('q')}, 0.02);
  c.Add({"shift+AD01", 'Q', 1, Ch('Q')}, 0.01);
  c.Add({"ctrl+AD01", 'Q', 2, std::nullopt}, 0.1);  // Ctrl+Q types a control character
  return c;
}

// An unset or empty variable gives the fallback. Text that does not begin with a number parses as
// 0.
std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

bool Contains(const PixelRect& r, PixelPoint p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

class RandomRun {
 public:
  RandomRun(std::uint64_t seed, long events) : seed_(seed), events_(events), rng_(seed) {}

  std::string Run() {
    const Catalogue catalogue = MakeCatalogue();
    std::discrete_distribution<std::size_t> pick_key(catalogue.weights.begin(),
                                                     catalogue.weights.end());
    std::discrete_distribution<int> pick_kind({80, 4, 6, 10});
    std::discrete_distribution<int> pick_early_kind({30, 5, 50, 15});
    if (std::string error = NewWindow(); !error.empty()) return error;
    for (index_ = 0; index_ < events_; ++index_) {
      const bool early = index_ - window_started_ < 8;
      std::string error;
      switch (early ? pick_early_kind(rng_) : pick_kind(rng_)) {
        case 0:
          error = Key(catalogue.strokes[pick_key(rng_)]);
          break;
        case 1:
          Click();
          break;
        case 2:
          if (model_.timer) {
            last_ = "tick";
            app_->app.OnBlinkTick();
            model_.Tick();
          }
          break;
        default:
          error = Idle();
          break;
      }
      if (error.empty()) error = CheckState();
      if (error.empty() && !model_.ended && index_ % kPictureEvery == kPictureEvery - 1) {
        error = Idle();
        if (error.empty()) error = CheckPicture();
        ++pictures_;
      }
      if (!error.empty()) return error;
      if (model_.ended) {
        if (error = NewWindow(); !error.empty()) return error;
      }
    }
    return {};
  }

  long EventsRun() const { return index_; }
  int Windows() const { return windows_; }
  int Pictures() const { return pictures_; }
  int Boxes() const { return total_boxes_ + model_.boxes; }

 private:
  static constexpr long kPictureEvery = 500;

  std::string Fail(const std::string& what) const {
    std::ostringstream out;
    out << "seed " << seed_ << ", event " << index_ << " (" << last_ << "): " << what
        << "\n  model:  " << model_.Describe() << "\n  app:    " << DescribeApp()
        << "\n  replay: VISTREL_PROPERTY_SEED=" << seed_ << " VISTREL_PROPERTY_EVENTS=" << events_;
    return out.str();
  }

  std::string DescribeApp() const {
    const Session& s = app_->app.State();
    std::ostringstream out;
    out << "on=";
    for (std::size_t k = 1; k < s.State().PatternOn.size(); ++k) {
      out << (s.State().PatternOn[k] ? char('0' + k) : '-');
    }
    out << " grid=" << s.State().GridCount << " colour=" << s.State().ColourIndex
        << " pen=" << s.State().PenWidth << " hint=" << s.HintVisible()
        << " timer=" << app_->loop.TimerArmed() << " blink=" << s.Blink().Hidden() << "/"
        << s.Blink().ReShows() << " box=" << s.MessageBox().has_value();
    return out.str();
  }

  std::string NewWindow() {
    total_boxes_ += model_.boxes;
    app_.reset();
    app_ = std::make_unique<HeadlessApp>(kScreen);
    model_ = reliability::PatternModel{};
    model_.drawn_box = true;
    redraws_seen_ = 0;
    window_started_ = index_ + 1;
    ++windows_;
    last_ = "new window";
    // A black start: the window is black already, so only the hint's text goes out.
    const auto& presents = app_->window.Presents();
    if (presents.size() != 1 || presents[0] != app_->app.State().TextAreas()) {
      return Fail("the first frame is not the hint alone");
    }
    return CheckState();
  }

  std::string Key(const Stroke& s) {
    last_ = s.chord.empty() ? "character " + std::to_string(*s.ch) : s.chord;
    const KeyStroke stroke = s.chord.empty() ? s.direct : keyboard_.Press(s.chord);
    // With Ctrl most keys type control characters, which stay out; the commands ignore what
    // Ctrl types anyway, so the character is not judged there.
    const bool ctrl = (s.shift & kCtrlMask) != 0;
    if (stroke.KeyCode != s.code || stroke.Modifiers != s.shift ||
        (!ctrl && stroke.Character != s.ch)) {
      return Fail("the keymap gave code " + std::to_string(stroke.KeyCode) + ", modifiers " +
                  std::to_string(stroke.Modifiers) + ", character " +
                  (stroke.Character ? std::to_string(*stroke.Character) : "none"));
    }
    app_->app.Key(stroke);
    model_.Press(s.code, s.shift, ctrl ? stroke.Character : s.ch, false);
    return {};
  }

  void Click() {
    const auto& box = app_->app.State().MessageBox();
    PixelPoint at{std::uniform_int_distribution<int>(0, kScreen.width - 1)(rng_),
                  std::uniform_int_distribution<int>(0, kScreen.height - 1)(rng_)};
    // While the box is up, half the clicks go for its button.
    if (box && std::bernoulli_distribution(0.5)(rng_)) {
      const PixelRect b = box->ButtonArea();
      at = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    last_ = "click at " + std::to_string(at.x) + "," + std::to_string(at.y);
    const bool on_button = box && Contains(box->ButtonArea(), at);
    app_->app.Click(at);
    model_.Click(on_button);
  }

  // The loop's round: one frame at most, the whole picture exactly when a press since the last
  // frame asked for a new picture.
  std::string Idle() {
    const std::size_t before = app_->window.Presents().size();
    app_->Idle();
    const auto& presents = app_->window.Presents();
    if (presents.size() > before + 1) return Fail("more than one frame in one round");
    const bool whole = presents.size() == before + 1 && app_->window.WholePicture(presents.back());
    if (whole != (model_.redraws > redraws_seen_)) {
      return Fail(whole ? "the whole picture went out with no new picture asked for"
                        : "a new picture was asked for and not sent whole");
    }
    redraws_seen_ = model_.redraws;
    return {};
  }

  std::string CheckState() const {
    const Session& session = app_->app.State();
    const PatternState& s = session.State();
    if (s.PenWidth < 1 || s.PenWidth > 10) return Fail("PenWidth out of 1..10");
    if (s.GridCount < 2 || s.GridCount > 60) return Fail("GridCount out of 2..60");
    if (s.ColourIndex < 0 || s.ColourIndex > 15) return Fail("ColourIndex out of 0..15");
    if (!(s == model_.State()) || s.PenWidth != model_.pen) return Fail("the state differs");
    if (session.Ended() != model_.ended) return Fail("the end differs");
    if (model_.ended) return {};
    if (session.HintVisible() != model_.hint) return Fail("hint visibility differs");
    if (app_->loop.TimerArmed() != model_.timer) return Fail("blink timer differs");
    if (session.Blink().Hidden() != model_.blink_hidden ||
        session.Blink().ReShows() != model_.blink_count) {
      return Fail("blink state differs");
    }
    if (session.MessageBox().has_value() != model_.box_up) return Fail("the box differs");
    if (!app_->err.str().empty()) return Fail("a line on standard error: " + app_->err.str());
    return {};
  }

  // The window's picture, composed from every frame so far, against the session's picture drawn
  // afresh in one go (nothing stale left anywhere) and, outside the text, against the model's
  // state drawn afresh the long way.
  std::string CheckPicture() const {
    const PixelImage& shown = app_->window.Shown();
    const Session& session = app_->app.State();
    PixelImage fresh(kScreen);
    session.Render(fresh.Buffer());
    const PixelImage expected = reliability::ModelPicture(model_, kScreen);
    const std::vector<PixelRect> text = session.TextAreas();
    std::optional<PixelRect> button;
    if (session.MessageBox()) button = session.MessageBox()->ButtonArea();
    int red = 0;
    int button_face = 0;
    for (int y = 0; y < kScreen.height; ++y) {
      for (int x = 0; x < kScreen.width; ++x) {
        const std::uint32_t p = shown.Pixel(x, y);
        if (p != fresh.Pixel(x, y)) return Fail(Where("differs from a fresh picture", x, y));
        bool in_text = false;
        for (const PixelRect& r : text) in_text = in_text || Contains(r, {x, y});
        if (!in_text && p != expected.Pixel(x, y)) {
          return Fail(Where("differs from the model's picture", x, y));
        }
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        red += in_text && r > 128 && g < 64 && b < 64;
        button_face += button && Contains(*button, {x, y}) &&
                       p == RasterSurface::ToPixel(DrawnMessageBox::kButtonColour);
      }
    }
    // Under the box the hint may be hidden whole (a small hint at a low density); the picture
    // is still the session's own, which the fresh picture above holds it to.
    if (model_.hint && !model_.box_up && red < 20) return Fail("the hint is not on the picture");
    if (model_.box_up && button_face < 20) return Fail("the box's button is not on the picture");
    if (!model_.hint && !model_.box_up && !text.empty()) return Fail("text with nothing to say");
    return {};
  }

  static std::string Where(const char* what, int x, int y) {
    return std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  }

  std::uint64_t seed_;
  long events_;
  std::mt19937_64 rng_;
  UsKeyboard keyboard_;
  long index_ = 0;
  long window_started_ = 0;
  std::string last_;
  std::unique_ptr<HeadlessApp> app_;
  reliability::PatternModel model_;
  int redraws_seen_ = 0;
  int windows_ = 0;
  int pictures_ = 0;
  int total_boxes_ = 0;
};

TEST(RandomEvents, StateHintBoxAndPictureFollowTheModel) {
  const auto clock_seed =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const std::uint64_t seed = FromEnvironment("VISTREL_PROPERTY_SEED", clock_seed % 1000000007);
  const auto events = static_cast<long>(FromEnvironment("VISTREL_PROPERTY_EVENTS", 200000));
  std::cout << "random events: seed " << seed << ", " << events << " events" << std::endl;

  const auto started = std::chrono::steady_clock::now();
  RandomRun run(seed, events);
  const std::string error = run.Run();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_TRUE(error.empty()) << error;
  std::cout << "random events: " << run.EventsRun() << " events over " << run.Windows()
            << " windows, " << run.Pictures() << " pictures compared, " << run.Boxes()
            << " failure boxes, " << seconds << " s" << std::endl;
}

}  // namespace
