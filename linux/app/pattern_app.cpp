#include "pattern_app.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "help_page.h"
#include "hint_blink.h"

PatternApp::PatternApp(EventLoop& loop, WindowBackEnd& window, HelpStarter& help,
                       std::string help_page, std::ostream& err)
    : loop_(loop), window_(window), help_(help), help_page_(std::move(help_page)), err_(err) {
  loop_.AddIdle([this] { return PresentPending(); });
}

void PatternApp::PictureChanged(PixelSize pixels, double scale) {
  const std::vector<PixelRect> before = session_.TextAreas();
  Carry(session_.SetPicture(pixels, scale), before);
}

void PatternApp::NoticeChanged(const std::optional<std::string>& notice) {
  if (notice == session_.Notice()) return;
  // On standard error too, where a script running the program sees it.
  if (notice) err_ << "vistrel: " << *notice << std::endl;
  const std::vector<PixelRect> before = session_.TextAreas();
  Carry(session_.SetNotice(notice), before);
}

void PatternApp::Shown() {
  if (shown_) return;
  shown_ = true;
  // The blink is timed from the moment the window is first on screen.
  session_.Start();
  FollowBlink();
  const auto& on = session_.State().PatternOn;
  const bool black =
      !session_.Notice() && std::none_of(on.begin(), on.end(), [](bool k) { return k; });
  if (black && window_.BlackUntilPresented()) {
    // The window is black already: drawing the whole frame would only send black again.
    for (const PixelRect& area : session_.TextAreas()) MarkDirty(area);
  } else {
    whole_ = true;
  }
}

void PatternApp::Exposed(const PixelRect& area) {
  if (shown_) MarkDirty(area);
}

void PatternApp::Key(const KeyStroke& stroke) {
  const std::vector<PixelRect> before = session_.TextAreas();
  Carry(session_.Key(stroke, *this), before);
}

void PatternApp::Click(PixelPoint at) {
  const std::vector<PixelRect> before = session_.TextAreas();
  Carry(session_.Click(at), before);
}

void PatternApp::CloseRequested() {
  ending_ = true;
  loop_.Quit(0);
}

void PatternApp::WindowSystemFailed(const std::string& reason) {
  err_ << "vistrel: " << reason << std::endl;
  ending_ = true;
  loop_.Quit(1);
}

void PatternApp::OnBlinkTick() {
  const std::vector<PixelRect> before = session_.TextAreas();
  Carry(session_.Tick(), before);
}

std::optional<std::string> PatternApp::Open() {
  const std::string page = help_page_;
  const bool started = help_.Start(std::string(kDocumentOpenerName), page, [this, page] {
    const std::vector<PixelRect> before = session_.TextAreas();
    Carry(session_.HelpFailedLater(page), before);
  });
  if (!started) return page;
  return std::nullopt;
}

void PatternApp::Carry(const SessionEffects& effects, const std::vector<PixelRect>& text_before) {
  if (ending_) return;
  FollowBlink();
  if (effects.Quit) {
    ending_ = true;
    loop_.Quit(0);
    return;
  }
  // Before the first show, Shown draws whatever the state is then.
  if (!shown_) return;
  if (effects.Redraw) {
    whole_ = true;
  } else if (effects.TextChanged) {
    // Where text went, the picture comes back; where it came, the text is drawn.
    for (const PixelRect& area : text_before) MarkDirty(area);
    for (const PixelRect& area : session_.TextAreas()) MarkDirty(area);
  }
}

// The blink's timer runs while the session says so, and no longer: an idle program never wakes.
void PatternApp::FollowBlink() {
  const bool running = !ending_ && session_.BlinkRunning();
  if (running && !blink_timer_) {
    blink_timer_ = loop_.StartTimer(std::chrono::milliseconds(HintBlink::kIntervalMs), true,
                                    [this] { OnBlinkTick(); });
  } else if (!running && blink_timer_) {
    loop_.StopTimer(*blink_timer_);
    blink_timer_.reset();
  }
}

void PatternApp::MarkDirty(const PixelRect& area) {
  if (area.left >= area.right || area.top >= area.bottom) return;
  if (std::find(dirty_.begin(), dirty_.end(), area) == dirty_.end()) dirty_.push_back(area);
}

bool PatternApp::PresentPending() {
  if (ending_ || (!whole_ && dirty_.empty())) return false;
  const PixelSize size = session_.Picture();
  if (whole_) {
    window_.Present({PixelRect{0, 0, size.width, size.height}}, session_);
  } else {
    window_.Present(dirty_, session_);
  }
  whole_ = false;
  dirty_.clear();
  return true;
}
