#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "event_loop.h"
#include "fake_window_back_end.h"
#include "help_page.h"
#include "help_starter.h"
#include "pattern_app.h"

// The program as main() puts it together, on a fake window: a real loop and a real
// help starter, for which the document opener is nowhere on PATH, so that F1 always ends in the
// drawn failure box and never opens a browser on the test machine.
class HeadlessApp {
 public:
  static constexpr const char* kHelpPage = "/opt/vistrel/Help/Index.htm";

  explicit HeadlessApp(PixelSize screen, double scale = 1)
      : window(screen), help(loop), app(loop, window, help, kHelpPage, err) {
    HideDocumentOpener();
    window.Open(std::nullopt, app);
    window.Map(scale);
    Idle();
  }

  // One round of the loop without waiting: the pending picture goes out. The blink's timer is
  // never due this soon; PatternApp::OnBlinkTick stands in for it.
  void Idle() { loop.RunOnce(std::chrono::milliseconds(0)); }

  EventLoop loop;
  FakeWindowBackEnd window;
  HelpStarter help;
  std::ostringstream err;
  PatternApp app;

 private:
  // PATH without the folders that hold the opener, so that the rest (a symbolizer) stays found.
  static void HideDocumentOpener() {
    const char* path = std::getenv("PATH");
    std::string kept;
    std::istringstream in(path != nullptr ? path : "");
    for (std::string dir; std::getline(in, dir, ':');) {
      const std::filesystem::path opener =
          std::filesystem::path(dir.empty() ? "." : dir) / std::string(kDocumentOpenerName);
      if (access(opener.c_str(), X_OK) == 0) continue;
      kept += (kept.empty() ? "" : ":") + dir;
    }
    setenv("PATH", kept.empty() ? "/nonexistent" : kept.c_str(), 1);
  }
};
