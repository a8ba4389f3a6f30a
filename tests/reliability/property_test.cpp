// Long random runs of keys, clicks, blink ticks and idle moments against a small model of what
// the program must be doing, written here from the key table and the blink rules. The run is
// seeded; a failure names the seed and the event, and VISTREL_PROPERTY_SEED replays it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "fake_services.h"
#include "pattern_model.h"
#include "pattern_window.h"

namespace {

// One physical key as the toolkit delivers it, and what the program must make of it: the key
// code and modifier state of the key-down event and the character of the character event.
// The offscreen platform reports no scan codes, so the digit row is known by its symbols.
struct Stroke {
  std::string name;
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
  std::int16_t code;
  std::int16_t shift;
  std::optional<std::int16_t> ch;
};

Stroke Plain(int key, char c, std::int16_t code = 0) {
  return {std::string(1, c),           key, Qt::NoModifier, QString(QChar(c)), code, 0,
          static_cast<std::int16_t>(c)};
}

// Every key the run draws from, with how often it is drawn.
struct Catalogue {
  std::vector<Stroke> strokes;
  std::vector<double> weights;

  void Add(Stroke s, double weight) {
    strokes.push_back(std::move(s));
    weights.push_back(weight);
  }
};

Catalogue MakeCatalogue() {
  Catalogue c;
  static const char kShifted[] = ")!@#$%^&*(";
  static const int kShiftedKeys[] = {Qt::Key_ParenRight,  Qt::Key_Exclam,    Qt::Key_At,
                                     Qt::Key_NumberSign,  Qt::Key_Dollar,    Qt::Key_Percent,
                                     Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                     Qt::Key_ParenLeft};
  for (int d = 0; d <= 9; ++d) {
    const auto code = static_cast<std::int16_t>('0' + d);
    const bool command = d >= 1 && d <= 9;
    c.Add(Plain(Qt::Key_0 + d, static_cast<char>('0' + d), code), command ? 6 : 1);
    const char sym = kShifted[d];
    c.Add({std::string("shift+") + static_cast<char>('0' + d), kShiftedKeys[d], Qt::ShiftModifier,
           QString(QChar(sym)), code, 1, static_cast<std::int16_t>(sym)},
          command ? 4 : 1);
    c.Add({std::string("ctrl+") + static_cast<char>('0' + d), Qt::Key_0 + d, Qt::ControlModifier,
           QString(QChar('0' + d)), code, 2, static_cast<std::int16_t>('0' + d)},
          0.5);
    c.Add({std::string("alt+") + static_cast<char>('0' + d), Qt::Key_0 + d, Qt::AltModifier,
           QString(QChar('0' + d)), code, 4, static_cast<std::int16_t>('0' + d)},
          0.5);
    c.Add({std::string("ctrl+shift+") + static_cast<char>('0' + d), kShiftedKeys[d],
           Qt::ControlModifier | Qt::ShiftModifier, QString(), code, 3, std::nullopt},
          0.5);
    c.Add({std::string("alt+shift+") + static_cast<char>('0' + d), kShiftedKeys[d],
           Qt::AltModifier | Qt::ShiftModifier, QString(QChar(sym)), code, 5,
           static_cast<std::int16_t>(sym)},
          0.5);
  }
  // The settings keys, from the main keyboard and the keypad (whose flag is no modifier).
  c.Add({"plus", Qt::Key_Plus, Qt::ShiftModifier, "+", 0, 1, '+'}, 5);
  c.Add({"minus", Qt::Key_Minus, Qt::NoModifier, "-", 0, 0, '-'}, 5);
  c.Add({"kp_plus", Qt::Key_Plus, Qt::KeypadModifier, "+", 0, 0, '+'}, 1);
  c.Add({"kp_minus", Qt::Key_Minus, Qt::KeypadModifier, "-", 0, 0, '-'}, 1);
  c.Add(Plain(Qt::Key_BracketRight, ']'), 5);
  c.Add(Plain(Qt::Key_BracketLeft, '['), 5);
  c.Add(Plain(Qt::Key_D, 'd', 68), 2);
  c.Add({"D", Qt::Key_D, Qt::ShiftModifier, "D", 68, 1, 'D'}, 1);
  c.Add({"kp_5", Qt::Key_5, Qt::KeypadModifier, "5", 101, 0, '5'}, 0.5);
  // F1 with every modifier state; only the bare key asks for help.
  c.Add({"F1", Qt::Key_F1, Qt::NoModifier, QString(), kKeyF1, 0, std::nullopt}, 3);
  c.Add({"shift+F1", Qt::Key_F1, Qt::ShiftModifier, QString(), kKeyF1, 1, std::nullopt}, 1);
  c.Add({"ctrl+F1", Qt::Key_F1, Qt::ControlModifier, QString(), kKeyF1, 2, std::nullopt}, 0.5);
  c.Add({"alt+F1", Qt::Key_F1, Qt::AltModifier, QString(), kKeyF1, 4, std::nullopt}, 0.5);
  // Keys without a command.
  for (char l = 'a'; l <= 'z'; ++l) {
    if (l == 'd' || l == 'q') continue;
    c.Add(Plain(Qt::Key_A + (l - 'a'), l, static_cast<std::int16_t>(l - 'a' + 'A')), 0.1);
  }
  for (int f = 2; f <= 12; ++f) {
    c.Add({"F" + std::to_string(f), Qt::Key_F1 + f - 1, Qt::NoModifier, QString(),
           static_cast<std::int16_t>(111 + f), 0, std::nullopt},
          0.1);
  }
  c.Add({"shift", Qt::Key_Shift, Qt::ShiftModifier, QString(), 0, 1, std::nullopt}, 0.5);
  c.Add({"escape", Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), 0, 0, 27}, 0.3);
  c.Add({"return", Qt::Key_Return, Qt::NoModifier, "\r", 0, 0, '\r'}, 0.3);
  c.Add(Plain(Qt::Key_Space, ' '), 0.3);
  c.Add({"e_acute", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), 0, 0, 0xE9}, 0.2);
  c.Add({"euro", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), 0, 0, 0x20AC}, 0.2);
  // A character outside the 16-bit plane: its first code unit, a high surrogate.
  c.Add({"emoji", Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"), 0, 0,
         static_cast<std::int16_t>(0xD83D)},
        0.2);
  c.Add({"left", Qt::Key_Left, Qt::NoModifier, QString(), 0, 0, std::nullopt}, 0.2);
  // The end of the program: rare, each one starts a new window.
  c.Add(Plain(Qt::Key_Q, 'q', 81), 0.02);
  c.Add({"Q", Qt::Key_Q, Qt::ShiftModifier, "Q", 81, 1, 'Q'}, 0.01);
  return c;
}

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

int CountRed(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qRed(p) > 128 && qGreen(p) < 64 && qBlue(p) < 64;
    }
  }
  return n;
}

class RandomRun {
 public:
  RandomRun(std::uint64_t seed, long events) : seed_(seed), events_(events), rng_(seed) {}

  // Runs every event; returns an empty string or the first disagreement with the model.
  std::string Run() {
    const Catalogue catalogue = MakeCatalogue();
    std::discrete_distribution<std::size_t> pick_key(catalogue.weights.begin(),
                                                     catalogue.weights.end());
    // Keys mostly; clicks, ticks of the blink and idle moments in which the window presents.
    std::discrete_distribution<int> pick_kind({80, 4, 6, 10});
    // A new window's first events lean towards ticks, so the blink gets played through too.
    std::discrete_distribution<int> pick_early_kind({30, 5, 50, 15});
    if (std::string error = NewWindow(); !error.empty()) return error;
    for (index_ = 0; index_ < events_; ++index_) {
      const bool early = index_ - window_started_ < 8;
      switch (early ? pick_early_kind(rng_) : pick_kind(rng_)) {
        case 0:
          Key(catalogue.strokes[pick_key(rng_)]);
          break;
        case 1:
          Click();
          break;
        case 2:
          // The timer fires only while it runs; CheckState has matched it with the model.
          if (model_.timer) {
            window_->OnBlinkTick();
            model_.Tick();
          }
          break;
        default:
          QCoreApplication::sendPostedEvents(window_.get());
          break;
      }
      if (std::string error = CheckState(); !error.empty()) return error;
      // Once ended the window draws nothing more, so its picture is judged only before that.
      if (!model_.ended && index_ % kPictureEvery == kPictureEvery - 1) {
        if (std::string error = CheckPicture(); !error.empty()) return error;
        ++pictures_;
      }
      if (model_.ended) {
        if (std::string error = NewWindow(); !error.empty()) return error;
      }
    }
    return {};
  }

  long EventsRun() const { return index_; }
  int Windows() const { return windows_; }
  int Pictures() const { return pictures_; }
  int HelpStarts() const { return total_help_starts_ + model_.help_starts; }
  int Boxes() const { return total_boxes_ + model_.boxes; }

 private:
  static constexpr long kPictureEvery = 500;

  std::string Fail(const std::string& what) const {
    std::ostringstream out;
    out << "seed " << seed_ << ", event " << index_ << " (" << last_ << "): " << what
        << "\n  model:  " << model_.Describe() << "\n  window: " << DescribeWindow()
        << "\n  replay: VISTREL_PROPERTY_SEED=" << seed_ << " VISTREL_PROPERTY_EVENTS=" << events_;
    return out.str();
  }

  std::string DescribeWindow() const {
    if (!window_) return "none";
    std::ostringstream out;
    const PatternState& s = window_->State();
    out << "on=";
    for (std::size_t k = 1; k < s.PatternOn.size(); ++k) {
      out << (s.PatternOn[k] ? char('0' + k) : '-');
    }
    out << " grid=" << s.GridCount << " colour=" << s.ColourIndex << " pen=" << s.PenWidth
        << " hint=" << window_->Blink().HintVisible()
        << " timer=" << window_->BlinkTimer().isActive() << " blink=" << window_->Blink().Hidden()
        << "/" << window_->Blink().ReShows();
    return out.str();
  }

  std::string NewWindow() {
    if (window_) {
      total_help_starts_ += model_.help_starts;
      total_boxes_ += model_.boxes;
    }
    window_.reset();
    fakes_ = std::make_unique<FakeServices>();
    window_ = std::make_unique<PatternWindow>(
        PlatformServices{fakes_->processes, fakes_->messages, fakes_->app});
    window_->showFullScreen();
    if (!QTest::qWaitForWindowExposed(window_.get())) return Fail("the window was not shown");
    model_ = reliability::PatternModel{};
    window_started_ = index_ + 1;
    ++windows_;
    last_ = "new window";
    return CheckState();
  }

  void Key(const Stroke& s) {
    last_ = s.name;
    const bool opener_starts = std::bernoulli_distribution(0.7)(rng_);
    fakes_->processes.succeed = opener_starts;
    QKeyEvent press(QEvent::KeyPress, s.key, s.mods, s.text);
    QCoreApplication::sendEvent(window_.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, s.key, s.mods, s.text);
    QCoreApplication::sendEvent(window_.get(), &release);
    model_.Press(s.code, s.shift, s.ch, opener_starts);
  }

  void Click() {
    last_ = "click";
    const QPointF at(std::uniform_int_distribution<int>(0, window_->width() - 1)(rng_),
                     std::uniform_int_distribution<int>(0, window_->height() - 1)(rng_));
    QMouseEvent press(QEvent::MouseButtonPress, at, window_->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, window_->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &release);
    model_.Dismiss();
  }

  std::string CheckState() const {
    const PatternState& s = window_->State();
    const int pen = s.PenWidth;
    if (pen < 1 || pen > 10) return Fail("PenWidth " + std::to_string(pen) + " out of 1..10");
    if (s.GridCount < 2 || s.GridCount > 60) {
      return Fail("GridCount " + std::to_string(s.GridCount) + " out of 2..60");
    }
    if (s.ColourIndex < 0 || s.ColourIndex > 15) {
      return Fail("ColourIndex " + std::to_string(s.ColourIndex) + " out of 0..15");
    }
    if (!(s == model_.State()) || pen != model_.pen) return Fail("the state differs");
    if (window_->Blink().HintVisible() != model_.hint) return Fail("hint visibility differs");
    if (window_->BlinkTimer().isActive() != model_.timer) return Fail("blink timer differs");
    if (window_->Blink().Hidden() != model_.blink_hidden ||
        window_->Blink().ReShows() != model_.blink_count) {
      return Fail("blink state differs");
    }
    if (static_cast<int>(fakes_->messages.shown.size()) != model_.boxes) {
      return Fail("message boxes: " + std::to_string(fakes_->messages.shown.size()));
    }
    if (static_cast<int>(fakes_->processes.starts.size()) != model_.help_starts) {
      return Fail("opener starts: " + std::to_string(fakes_->processes.starts.size()));
    }
    if (!fakes_->processes.starts.empty()) {
      const auto& start = fakes_->processes.starts.back();
      if (start.program != "xdg-open" ||
          start.arguments != QStringList{"/opt/vistrel/Help/Index.htm"}) {
        return Fail("opener started as " + start.program.toStdString() + " " +
                    start.arguments.join(' ').toStdString());
      }
    }
    if (window_->RedrawRequests() != model_.redraws) {
      return Fail("redraws: " + std::to_string(window_->RedrawRequests()) + ", model " +
                  std::to_string(model_.redraws));
    }
    if ((fakes_->app.ended != 0) != model_.ended || fakes_->app.ended > 1) {
      return Fail("program ended " + std::to_string(fakes_->app.ended) + " times");
    }
    return {};
  }

  // The window's picture against the model's state drawn afresh, the long way, on a plain image.
  std::string CheckPicture() {
    const QImage actual = window_->Picture().convertToFormat(QImage::Format_RGB32);
    const QScreen* screen = window_->screen();
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    const QImage expected = reliability::ExpectedPicture(model_, size);
    if (actual.size() != size) return Fail("picture size differs");
    // The hint, where it is shown, is a black strip with red text over the picture.
    const QRect strip = window_->HintRect();
    if (model_.hint && CountRed(actual, strip.intersected(actual.rect())) < 20) {
      return Fail("the hint is not on the picture");
    }
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        if (model_.hint && strip.contains(x, y)) continue;
        if (actual.pixel(x, y) != expected.pixel(x, y)) {
          std::ostringstream what;
          what << "picture differs at (" << x << ", " << y << "): " << std::hex
               << actual.pixel(x, y) << " instead of " << expected.pixel(x, y);
          return Fail(what.str());
        }
      }
    }
    return {};
  }

  std::uint64_t seed_;
  long events_;
  std::mt19937_64 rng_;
  long index_ = 0;
  long window_started_ = 0;
  std::string last_;
  std::unique_ptr<FakeServices> fakes_;
  std::unique_ptr<PatternWindow> window_;
  reliability::PatternModel model_;
  int windows_ = 0;
  int pictures_ = 0;
  int total_help_starts_ = 0;
  int total_boxes_ = 0;
};

TEST(RandomEvents, StateHintAndPictureFollowTheModel) {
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
            << " windows, " << run.Pictures() << " pictures compared, " << run.HelpStarts()
            << " help starts (" << run.Boxes() << " failed), " << seconds << " s" << std::endl;
}

}  // namespace
