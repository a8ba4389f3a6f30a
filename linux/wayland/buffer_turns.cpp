/*
 * Take settles what the chosen buffer lacks and adds the new change to what each other buffer
 * lacks.
 */
#include "buffer_turns.h"

int BufferTurns::Add() {
  stale_.emplace_back(whole_);
  return Count() - 1;
}

BufferTurns::Work BufferTurns::Take(int buffer, const QRegion& changed) {
  const auto index = static_cast<std::size_t>(buffer);
  const QRegion fresh = changed & whole_;
  Work work;
  work.paint = fresh;
  if (shown_ < 0) {
    work.paint += stale_[index];
  } else {
    // Fresh parts are painted anyway, so copying them first would be wasted work.
    work.copy = stale_[index] - fresh;
  }
  for (std::size_t i = 0; i < stale_.size(); ++i) {
    if (i != index) stale_[i] += fresh;
  }
  stale_[index] = QRegion();
  shown_ = buffer;
  return work;
}
