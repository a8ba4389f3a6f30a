#include "session.h"

#include <utility>

#include "raster_surface.h"
#include "user_texts.h"

MessageBoxText HelpFailureBox(std::string_view page_path) {
  return {std::string(kApplicationTitle), HelpFailureText(page_path)};
}

SessionEffects Session::SetPicture(PixelSize picture, double scale) {
  SessionEffects effects;
  // A new density lays the text out anew, in strips of another size: the whole picture again.
  effects.Redraw = picture != picture_ || scale != scale_;
  picture_ = picture;
  scale_ = scale;
  overlay_.SetPicture(picture, scale);
  overlay_.SetHintShown(blink_.HintVisible());
  return effects;
}

void Session::Start() { blink_.Start(); }

SessionEffects Session::DismissHint() {
  SessionEffects effects;
  effects.TextChanged = blink_.HintVisible();
  blink_.Dismiss();
  overlay_.SetHintShown(false);
  return effects;
}

SessionEffects Session::Key(const KeyStroke& stroke, HelpOpener& opener) {
  if (ended_) return {};
  const KeyEffects keys = ApplyKey(state_, stroke);
  const std::optional<std::string> failed_page =
      keys.StartHelp ? opener.Open() : std::optional<std::string>();
  // After a failure the hint stays, so the user still sees where help is; only a typed
  // character, a key of its own, dismisses it.
  SessionEffects effects = failed_page && !stroke.Character ? SessionEffects{} : DismissHint();
  if (failed_page) effects.HelpFailure = HelpFailureBox(*failed_page);
  if (keys.Quit) {
    ended_ = quit_ == QuitMeaning::kEnd;
    effects.Quit = true;
    return effects;
  }
  effects.Redraw = keys.Redraw;
  return effects;
}

SessionEffects Session::Click() {
  if (ended_) return {};
  return DismissHint();
}

SessionEffects Session::Tick() {
  SessionEffects effects;
  const bool was_visible = blink_.HintVisible();
  blink_.Tick();
  overlay_.SetHintShown(blink_.HintVisible());
  effects.TextChanged = was_visible != blink_.HintVisible();
  return effects;
}

SessionEffects Session::HelpFailedLater(std::string_view page_path) {
  SessionEffects effects;
  if (!ended_) effects.HelpFailure = HelpFailureBox(page_path);
  return effects;
}

SessionEffects Session::SetNotice(std::optional<std::string> notice) {
  SessionEffects effects;
  if (notice == overlay_.Notice()) return effects;
  overlay_.SetNotice(notice);
  effects.TextChanged = true;
  return effects;
}

SessionEffects Session::SetFullScreenPrompt(bool shown) {
  SessionEffects effects;
  // The prompt stands under the hint, and only while the hint is shown.
  effects.TextChanged = blink_.HintVisible() && shown != overlay_.PromptShown();
  overlay_.SetPromptShown(shown);
  return effects;
}

void Session::Render(const PixelBuffer& band, PixelPoint origin) const {
  RasterSurface surface;
  surface.SetScreenSize(picture_);
  surface.Bind(band, origin, picture_);
  ReDraw(state_, surface);
  surface.Unbind();
  overlay_.Paint(band, origin);
}

void Session::RenderPatterns(FillSink& sink, const PixelRect& area) const {
  RasterSurface surface;
  surface.SetScreenSize(picture_);
  surface.Bind(sink, area, picture_);
  ReDraw(state_, surface);
  surface.Unbind();
}
