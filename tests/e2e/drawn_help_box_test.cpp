// F1 without an opener: the help failure box, drawn in the program's own window as
// vistrel-render draws it, closed only by its keys and its button; the program carries on after
// it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <thread>

#include "rendered_steps.h"

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

QImage Rendered(const std::vector<std::string>& options) {
  return e2e::Rendered(ScreenSize{kWidth, kHeight}, options);
}

bool Same(const QImage& shown, const QImage& expected) {
  return shown.convertToFormat(QImage::Format_RGB32) == expected;
}

QPoint ButtonFace(const QImage& picture) {
  const QRgb face = qRgb(0xE1, 0xE1, 0xE1);
  QPoint middle(-1, -1);
  int longest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    int run = 0;
    for (int x = 0; x < picture.width(); ++x) {
      run = picture.pixel(x, y) == face ? run + 1 : 0;
      if (run > longest) {
        longest = run;
        middle = QPoint(x - run / 2, y);
      }
    }
  }
  return middle;
}

TEST(DrawnHelpBox, IsTheRenderedBoxAndClosesOnlyByItsKeysAndButton) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const std::string page =
      (std::filesystem::canonical(VISTREL_BINARY).parent_path() / "Help/Index.htm").string();
  const QImage box_and_hint = Rendered({"--hint", "--help-failure", page});
  const QImage box = Rendered({"--help-failure", page});
  const QImage black = Rendered({});
  ASSERT_FALSE(Same(box, black));

  VistrelOnXvfb v(XvfbOptions::Screen(kWidth, kHeight));
  ProcessOptions options;
  options.env.insert("PATH", empty.path());  // no xdg-open to start
  ASSERT_FALSE(v.Start(VISTREL_BINARY, options).isNull());

  v.x.Key("F1");
  // The box stands in the middle, over the hint, which blinks on beneath it (the core's tests
  // follow that blink).
  const auto up = v.x.CaptureUntil([&](const QImage& s) { return Same(s, box); }, kStepTimeout);
  ASSERT_TRUE(up.met) << SaveScreenshot(up.image, "help-box");
  EXPECT_TRUE(Same(box, box_and_hint)) << "the box no longer covers the hint";

  // Keys other than the box's own, and clicks off its button, do nothing at all: after the box
  // the screen is black, not bars, and the program still runs.
  v.x.Key("5");
  v.x.Key("q");
  v.x.Click(5, 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(v.app->Running()) << "q went through the box";
  EXPECT_TRUE(Same(v.x.Capture(), box));

  // The button, found where it is drawn: the longest run of its face's colour, which the
  // text's antialiasing also gives here and there.
  const QPoint ok = ButtonFace(box);
  ASSERT_NE(ok, QPoint(-1, -1));

  struct Closing {
    const char* how;
    std::function<void()> close;
  };
  const std::vector<Closing> closings = {
      {"Return", [&] { v.x.Key("Return"); }},
      {"Escape", [&] { v.x.Key("Escape"); }},
      {"space", [&] { v.x.Key("space"); }},
      {"KP_Enter", [&] { v.x.Key("KP_Enter"); }},
      {"a click on OK", [&] { v.x.Click(ok.x(), ok.y()); }},
  };
  bool first = true;
  for (const Closing& closing : closings) {
    SCOPED_TRACE(closing.how);
    if (!first) {
      v.x.Key("F1");
      const auto again =
          v.x.CaptureUntil([&](const QImage& s) { return Same(s, box); }, kStepTimeout);
      ASSERT_TRUE(again.met) << SaveScreenshot(again.image, "help-box-again");
    }
    first = false;
    closing.close();
    const auto closed =
        v.x.CaptureUntil([&](const QImage& s) { return Same(s, black); }, kStepTimeout);
    ASSERT_TRUE(closed.met) << SaveScreenshot(closed.image, "help-box-not-closed");
  }

  v.x.Key("5");
  const QImage bars = Rendered({"--patterns", "5"});
  const auto shown = v.x.CaptureUntil([&](const QImage& s) { return Same(s, bars); }, kStepTimeout);
  EXPECT_TRUE(shown.met) << "keys do nothing after the box: "
                         << SaveScreenshot(shown.image, "help-after-box");
}

}  // namespace
}  // namespace e2e
