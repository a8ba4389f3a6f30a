#pragma once

// vistrel-render's pictures, and key presses judged against them, for the cases that compare the
// whole screen with them pixel for pixel.

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "image_difference.h"
#include "vistrel_on_xvfb.h"

namespace e2e {

// vistrel-render's picture at `size` with `options`, e.g. {"--patterns", "7,8"} or {"--hint"}, as
// RGB32; a null image after a failure, which has been reported.
inline QImage Rendered(const ScreenSize& size, const std::vector<std::string>& options) {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("picture.png")).toStdString();
  std::vector<std::string> command = {VISTREL_RENDER_BINARY, "--size", size.Name()};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"-o", file});
  const CommandResult run = RunCommand(command, QProcessEnvironment::systemEnvironment(),
                                       std::chrono::milliseconds(30000));
  EXPECT_TRUE(run.Ok()) << "vistrel-render failed: " << run.err;
  return run.Ok() ? QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32)
                  : QImage();
}

struct Press {
  std::string keys;
  std::string patterns;  // what vistrel-render draws for the state the key leaves
};

// Presses each step's keys in turn: after each the screen must come to equal vistrel-render's
// picture of its patterns, with the program still running. `name` names the screenshots saved
// on a failure. Its failures are fatal: call it inside ASSERT_NO_FATAL_FAILURE.
inline void PressAndCompare(VistrelOnXvfb& v, const std::vector<Press>& presses,
                            const std::string& name) {
  const ScreenSize size{v.x.Width(), v.x.Height()};
  int number = 0;
  for (const Press& press : presses) {
    ++number;
    SCOPED_TRACE("step " + std::to_string(number) + ", keys " + press.keys + ": patterns " +
                 press.patterns);
    const QImage expected = Rendered(size, {"--patterns", press.patterns});
    ASSERT_FALSE(expected.isNull());
    v.x.Key(press.keys);
    const auto shot = v.x.CaptureUntil(
        [&](const QImage& s) { return s.convertToFormat(QImage::Format_RGB32) == expected; },
        kStepTimeout);
    ASSERT_TRUE(shot.met) << "screen differs from vistrel-render's picture, first difference at "
                          << FirstDifference(shot.image, expected) << "; saved to "
                          << SaveScreenshot(shot.image, name + "-step-" + std::to_string(number));
    ASSERT_TRUE(v.app->Running());
  }
}

}  // namespace e2e
