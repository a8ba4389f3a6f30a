#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fill_sink.h"
#include "hint_blink.h"
#include "key_commands.h"
#include "pattern_state.h"
#include "pixel_buffer.h"
#include "text_overlay.h"

// The platform's document opener, as the session asks for it on F1.
class HelpOpener {
 public:
  virtual ~HelpOpener() = default;
  // Hands the help page to the opener without waiting for it. Returns the page's path when the
  // opener could not be started, for the user to open the page by hand.
  virtual std::optional<std::string> Open() = 0;

 protected:
  HelpOpener() = default;
  HelpOpener(const HelpOpener&) = default;
  HelpOpener& operator=(const HelpOpener&) = default;
};

// A modal box with one OK button.
struct MessageBoxText {
  std::string Caption;
  std::string Text;
  bool operator==(const MessageBoxText&) const = default;
};

// What the front end must do after an event; the session has already changed.
struct SessionEffects {
  // The patterns changed: the whole picture is new.
  bool Redraw = false;
  // Only text strips came, went or changed: TextAreas() as they were before the event and as
  // they are now are to be shown again.
  bool TextChanged = false;
  bool Quit = false;
  std::optional<MessageBoxText> HelpFailure;

  bool operator==(const SessionEffects&) const = default;
};

// What a quit asks of the front end: to end the program, or, in a page that cannot close itself,
// to leave full screen while the run goes on.
enum class QuitMeaning { kEnd, kLeaveFullScreen };

// The whole run as the user sees it: the picture's state, the hint's blink and the text over the
// picture, and what every key, click and tick does, in which order. A front end turns its
// platform's events into these calls, then carries out the effects and shows Render's pixels.
class Session {
 public:
  Session() = default;
  explicit Session(QuitMeaning quit) : quit_(quit) {}

  // The picture covers the screen: its size in pixels, and the screen's density as a multiple
  // of 96 dots per inch (the text's size follows it).
  SessionEffects SetPicture(PixelSize picture, double scale);
  // The window is on screen: the hint's blink starts.
  void Start();
  // One key press. F1 asks opener; a failure keeps the hint, so that the user still sees where
  // help is, unless the press also typed a character.
  SessionEffects Key(const KeyStroke& stroke, HelpOpener& opener);
  // A click anywhere, the hint included.
  SessionEffects Click();
  // One tick of the blink's timer, every HintBlink::kIntervalMs while BlinkRunning().
  SessionEffects Tick();
  // The opener started but gave up later (found no browser).
  SessionEffects HelpFailedLater(std::string_view page_path);
  // The exactness notice, or none where the picture is exact.
  SessionEffects SetNotice(std::optional<std::string> notice);
  // The browser's second hint line, while the page is not full screen.
  SessionEffects SetFullScreenPrompt(bool shown);

  bool BlinkRunning() const { return blink_.Running(); }
  bool HintVisible() const { return blink_.HintVisible(); }
  const HintBlink& Blink() const { return blink_; }
  bool Ended() const { return ended_; }
  const PatternState& State() const { return state_; }
  const std::optional<std::string>& Notice() const { return overlay_.Notice(); }
  PixelSize Picture() const { return picture_; }
  const TextOverlay& Overlay() const { return overlay_; }

  // Where text stands now: these pixels come from Render, never from RenderPatterns.
  std::vector<PixelRect> TextAreas() const { return overlay_.ShownAreas(); }
  // Any band of the picture, text included: band's top-left pixel is origin in the picture.
  void Render(const PixelBuffer& band, PixelPoint origin = {}) const;
  // The patterns alone in area, as filled rectangles in drawing order.
  void RenderPatterns(FillSink& sink, const PixelRect& area) const;

 private:
  SessionEffects DismissHint();

  PatternState state_;
  HintBlink blink_;
  TextOverlay overlay_;
  PixelSize picture_;
  double scale_ = 1;
  QuitMeaning quit_ = QuitMeaning::kEnd;
  bool ended_ = false;
};

// The help failure box for a page that could not be opened.
MessageBoxText HelpFailureBox(std::string_view page_path);
