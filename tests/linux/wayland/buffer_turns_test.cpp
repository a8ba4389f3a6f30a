#include "buffer_turns.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
// Buffers of a few pixels, each pixel holding the number of the picture it was last drawn for:
// after its turn a buffer must hold the newest picture everywhere, whichever buffers the
// compositor happened to hand back.
class TurnsSimulation {
 public:
  explicit TurnsSimulation(QSize size) : size_(size), turns_(size), truth_(Pixels(size, 0)) {}

  void Add() {
    turns_.Add();
    buffers_.push_back(Pixels(size_, -1));  // garbage, never drawn
  }

  // Presents `changed` as picture `number` through buffer `target`; false on a wrong pixel.
  ::testing::AssertionResult Present(int target, const QRegion& changed, int number) {
    for (const QRect& r : changed& QRect(QPoint(0, 0), size_)) Set(truth_, r, number);
    const int shown = turns_.Shown();
    const BufferTurns::Work work = turns_.Take(target, changed);
    if (!(work.copy & work.paint).isEmpty()) {
      return ::testing::AssertionFailure() << "copied and painted both";
    }
    if (shown < 0 && !work.copy.isEmpty()) {
      return ::testing::AssertionFailure() << "copied with nothing on screen";
    }
    auto& buffer = buffers_[static_cast<std::size_t>(target)];
    for (const QRect& r : work.copy) {
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          At(buffer, x, y) = At(buffers_[static_cast<std::size_t>(shown)], x, y);
    }
    for (const QRect& r : work.paint) {
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) At(buffer, x, y) = At(truth_, x, y);
    }
    for (int y = 0; y < size_.height(); ++y) {
      for (int x = 0; x < size_.width(); ++x) {
        if (At(buffer, x, y) != At(truth_, x, y)) {
          return ::testing::AssertionFailure()
                 << "buffer " << target << " pixel " << x << "," << y << " is of picture "
                 << At(buffer, x, y) << ", not " << At(truth_, x, y);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  BufferTurns& Turns() { return turns_; }

 private:
  static std::vector<int> Pixels(QSize size, int value) {
    return std::vector<int>(static_cast<std::size_t>(size.width() * size.height()), value);
  }
  int& At(std::vector<int>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * size_.width() + x)];
  }
  void Set(std::vector<int>& pixels, const QRect& r, int value) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) At(pixels, x, y) = value;
  }

  QSize size_;
  BufferTurns turns_;
  std::vector<int> truth_;
  std::vector<std::vector<int>> buffers_;
};

// The start: a strip (the hint) on a black picture that no buffer holds yet, then its blink in
// the second buffer, then a whole new picture: each buffer ends up whole, and a whole new picture
// copies nothing.
TEST(BufferTurnsTest, HintBlinkThenAKey) {
  const QSize size(16, 9);
  const QRect strip(0, 4, 16, 2);
  TurnsSimulation s(size);
  s.Add();
  s.Add();
  EXPECT_TRUE(s.Present(0, strip, 1));
  EXPECT_TRUE(s.Present(1, strip, 2));
  EXPECT_TRUE(s.Present(0, strip, 3));
  BufferTurns& turns = s.Turns();
  const BufferTurns::Work whole = turns.Take(1, QRect(QPoint(0, 0), size));
  EXPECT_TRUE(whole.copy.isEmpty());
  EXPECT_EQ(whole.paint, QRegion(QRect(QPoint(0, 0), size)));
  EXPECT_EQ(turns.Shown(), 1);
}

// Any order of buffers coming back, a third one added late, parts and wholes and parts beyond
// the picture: every turn leaves the buffer with the newest picture everywhere.
TEST(BufferTurnsTest, EveryTurnShowsTheWholeNewestPicture) {
  const QSize size(12, 7);
  std::mt19937 random(20261214);
  TurnsSimulation s(size);
  s.Add();
  s.Add();
  for (int number = 1; number <= 2000; ++number) {
    if (number == 300) s.Add();
    std::uniform_int_distribution<int> pick(0, s.Turns().Count() - 1);
    std::uniform_int_distribution<int> x(-2, size.width() + 1);
    std::uniform_int_distribution<int> y(-2, size.height() + 1);
    QRegion changed;
    for (int k = std::uniform_int_distribution<int>(0, 3)(random); k > 0; --k) {
      changed += QRect(QPoint(x(random), y(random)), QPoint(x(random), y(random))).normalized();
    }
    ASSERT_TRUE(s.Present(pick(random), changed, number)) << "at picture " << number;
  }
}
}  // namespace
