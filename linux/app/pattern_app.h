#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "event_loop.h"
#include "help_starter.h"
#include "session.h"
#include "window_back_end.h"
#include "window_events.h"

// The front end without a toolkit: one session, one event loop, one window back end. Events come
// in from the back end, the session says what they change, and the picture goes out once the
// pending input is handled, so that a burst of keys costs one frame.
class PatternApp final : public WindowEvents, private HelpOpener {
 public:
  // help_page: the page F1 hands to the document opener. err: the program's own lines.
  PatternApp(EventLoop& loop, WindowBackEnd& window, HelpStarter& help, std::string help_page,
             std::ostream& err);

  void PictureChanged(PixelSize pixels, double scale) override;
  void NoticeChanged(const std::optional<std::string>& notice) override;
  void Shown() override;
  void Exposed(const PixelRect& area) override;
  void Key(const KeyStroke& stroke) override;
  void Click(PixelPoint at) override;
  void CloseRequested() override;
  void WindowSystemFailed(const std::string& reason) override;
  // What the blink's timer does on each tick; tests step the blink with it instead of waiting.
  void OnBlinkTick();

  const Session& State() const { return session_; }

 private:
  std::optional<std::string> Open() override;
  // What the session asks for after an event, text_before being its text areas before it.
  void Carry(const SessionEffects& effects, const std::vector<PixelRect>& text_before);
  void FollowBlink();
  void MarkDirty(const PixelRect& area);
  bool PresentPending();

  EventLoop& loop_;
  WindowBackEnd& window_;
  HelpStarter& help_;
  std::string help_page_;
  std::ostream& err_;
  // No message box of the system's own here: the session draws it into the picture.
  Session session_{MessageBoxDrawing::kInPicture};
  std::optional<EventLoop::TimerId> blink_timer_;
  bool shown_ = false;
  bool ending_ = false;
  bool whole_ = false;
  std::vector<PixelRect> dirty_;
};
