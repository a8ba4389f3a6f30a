#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawn_message_box.h"
#include "fill_sink.h"
#include "hint_blink.h"
#include "key_commands.h"
#include "message_box_text.h"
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

// What the front end must do after an event; the session has already changed.
struct SessionEffects {
  // The patterns changed: the whole picture is new.
  bool Redraw = false;
  // Only text strips or the drawn message box came, went or changed: TextAreas() as they were
  // before the event and as they are now are to be shown again.
  bool TextChanged = false;
  bool Quit = false;
  // The help failure box for the front end to show; never set where the session draws it.
  std::optional<MessageBoxText> HelpFailure;

  bool operator==(const SessionEffects&) const = default;
};

// What a quit asks of the front end: to end the program, or, in a page that cannot close itself,
// to leave full screen while the run goes on.
enum class QuitMeaning { kEnd, kLeaveFullScreen };

// Who shows the help failure box: the front end, as its platform's own modal box, from
// SessionEffects::HelpFailure; or the session, drawn into the picture, for a front end that has
// no message box of its own.
enum class MessageBoxDrawing { kByFrontEnd, kInPicture };

// The whole run as the user sees it: the picture's state, the hint's blink and the text over the
// picture, and what every key, click and tick does, in which order. A front end turns its
// platform's events into these calls, then carries out the effects and shows Render's pixels.
class Session {
 public:
  Session() = default;
  explicit Session(QuitMeaning quit, MessageBoxDrawing boxes = MessageBoxDrawing::kByFrontEnd)
      : quit_(quit), boxes_(boxes) {}
  explicit Session(MessageBoxDrawing boxes) : boxes_(boxes) {}

  // The picture covers the screen: its size in pixels, and the screen's density as a multiple
  // of 96 dots per inch (the text's size follows it).
  SessionEffects SetPicture(PixelSize picture, double scale);
  // The window is on screen: the hint's blink starts.
  void Start();
  // One key press. F1 asks opener; a failure keeps the hint, so that the user still sees where
  // help is, unless the press also typed a character. While a drawn box is up, the keys that
  // close it close it and every other key does nothing.
  SessionEffects Key(const KeyStroke& stroke, HelpOpener& opener);
  // A click anywhere, the hint included. While a drawn box is up, a click on its OK button
  // closes it and any other click does nothing; a click without its place is never on OK.
  SessionEffects Click(PixelPoint at);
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
  // The drawn box while it is up.
  const std::optional<DrawnMessageBox>& MessageBox() const { return box_; }

  // Where text or the drawn box stands now: these pixels come from Render, never from
  // RenderPatterns.
  std::vector<PixelRect> TextAreas() const;
  // Any band of the picture, text included: band's top-left pixel is origin in the picture.
  void Render(const PixelBuffer& band, PixelPoint origin = {}) const;
  // The patterns alone in area, as filled rectangles in drawing order.
  void RenderPatterns(FillSink& sink, const PixelRect& area) const;

 private:
  SessionEffects DismissHint();
  SessionEffects HelpFailed(std::string_view page_path);
  SessionEffects ClickAt(std::optional<PixelPoint> at);

  PatternState state_;
  HintBlink blink_;
  TextOverlay overlay_;
  PixelSize picture_;
  double scale_ = 1;
  QuitMeaning quit_ = QuitMeaning::kEnd;
  MessageBoxDrawing boxes_ = MessageBoxDrawing::kByFrontEnd;
  std::optional<DrawnMessageBox> box_;
  bool ended_ = false;
};

// The help failure box for a page that could not be opened.
MessageBoxText HelpFailureBox(std::string_view page_path);
