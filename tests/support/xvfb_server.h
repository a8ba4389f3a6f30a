#pragma once

// A private X server for the end-to-end tests and the window probe. Run through QtCore, but
// this header includes none of Qt: the probe measures the toolkit and does not use it.

#include <memory>
#include <string>
#include <vector>

class QProcess;

// The child is sent SIGTERM when the thread that started it ends, so that no server or program
// outlives a crashed or timed-out test run. Call before start().
void EndWithParent(QProcess& process);

struct XvfbOptions {
  static XvfbOptions Screen(int width, int height) {
    XvfbOptions options;
    options.width = width;
    options.height = height;
    return options;
  }

  int width = 1920;
  int height = 1080;
  int depth = 24;
  // A white root, so that a black window covering the screen is visibly there.
  bool white_root = true;
  std::vector<std::string> extra_args;  // e.g. {"+extension", "RANDR"}
};

// Xvfb on a display number it picks itself (-displayfd), so that parallel runs never collide;
// kept alive with -noreset, stopped in the destructor. Destroy its clients first.
class XvfbServer {
 public:
  // Throws std::runtime_error, with the server's own messages, when it does not come up.
  explicit XvfbServer(XvfbOptions options = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& Display() const { return display_; }  // ":N"
  int Width() const { return options_.width; }
  int Height() const { return options_.height; }

 private:
  struct Process;
  XvfbOptions options_;
  std::unique_ptr<Process> process_;
  std::string display_;
};
