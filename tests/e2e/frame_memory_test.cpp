// On X11 the picture goes to the server band by band through small shared-memory strips: after
// full-screen changes at 3840×2160 no frame-sized buffer may be resident in the program, as the
// toolkit's backing store would be (shared with the server or, without MIT-SHM, its own).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vistrel_on_xvfb.h"

namespace e2e {
namespace {

struct Mapping {
  long long resident_kb = 0;
  std::string header;
};

// The writable mapping of the process with the most resident memory: a retained frame, shared
// with the X server or not, would be one block of its own.
Mapping LargestWritable(qint64 pid) {
  Mapping largest;
  Mapping current;
  bool writable = false;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first, second;
    fields >> first >> second;
    if (first.find('-') != std::string::npos && second.size() == 4) {
      current = {0, line};
      writable = second[1] == 'w';
    } else if (first == "Rss:" && writable) {
      current.resident_kb = std::stoll(second);
      if (current.resident_kb > largest.resident_kb) largest = current;
    }
  }
  return largest;
}

TEST(FrameMemory, NoFrameSizedBufferAfterFullScreenChangesAt4k) {
  VistrelOnXvfb v(XvfbOptions::Screen(3840, 2160));
  ASSERT_FALSE(v.Start().isNull());
  v.x.Key("5");
  v.x.Key("6");
  const auto coloured =
      v.x.CaptureUntil([](const QImage& s) { return AllOneColour(s, kColourOne); }, kStepTimeout);
  ASSERT_TRUE(coloured.met) << SaveScreenshot(coloured.image, "4k-colour-one-not-whole");

  const long long frame_kb = 3840LL * 2160 * 4 / 1024;
  const Mapping largest = LargestWritable(v.app->Pid());
  EXPECT_GT(largest.resident_kb, 0);
  EXPECT_LT(largest.resident_kb, frame_kb / 4) << largest.header;
}

}  // namespace
}  // namespace e2e
