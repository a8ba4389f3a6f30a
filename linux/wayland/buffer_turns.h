#pragma once

#include <QRegion>
#include <QSize>
#include <vector>

// Full-frame buffers that take turns on screen: each misses the changes drawn into the others
// while it waited. Says, for the buffer about to be shown, what to copy from the one on screen
// and what to paint anew, so that it shows the whole picture and never an older part of it.
class BufferTurns {
 public:
  explicit BufferTurns(QSize picture) : whole_(QPoint(0, 0), picture) {}

  // One more buffer, with nothing of the picture in it yet; its number.
  int Add();
  int Count() const { return static_cast<int>(stale_.size()); }

  struct Work {
    QRegion copy;   // from the buffer on screen, which has it already
    QRegion paint;  // anew: what changed, and what no buffer has yet
  };
  // `buffer` is to show the picture, `changed` in it new. From then on it is the one on screen.
  Work Take(int buffer, const QRegion& changed);
  // The buffer on screen; -1 before the first.
  int Shown() const { return shown_; }

 private:
  QRect whole_;
  std::vector<QRegion> stale_;  // per buffer: where it is older than the picture on screen
  int shown_ = -1;
};
