/*
 * Once running, three ticks finish the blink: hide, show again with reshows_ at 2, then stop
 * hidden.
 */
#include "hint_blink.h"

void HintBlink::Tick() {
  if (!running_) return;
  if (reshows_ == 2) {
    running_ = false;
    visible_ = false;
  } else if (!hidden_) {
    visible_ = false;
    hidden_ = true;
  } else {
    visible_ = true;
    ++reshows_;
    hidden_ = false;
  }
}

void HintBlink::Dismiss() {
  running_ = false;
  visible_ = false;
}
