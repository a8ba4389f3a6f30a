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
  if (box_ && effects.Redraw) box_->SetPicture(picture, scale);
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

SessionEffects Session::HelpFailed(std::string_view page_path) {
  SessionEffects effects;
  if (boxes_ == MessageBoxDrawing::kByFrontEnd) {
    effects.HelpFailure = HelpFailureBox(page_path);
  } else if (!box_) {
    // One box at a time: a failure while it is up is the one it already tells.
    box_.emplace(HelpFailureBox(page_path), picture_, scale_);
    effects.TextChanged = true;
  }
  return effects;
}

SessionEffects Session::Key(const KeyStroke& stroke, HelpOpener& opener) {
  if (ended_) return {};
  if (box_) {
    // The box is modal: a key that closes it does only that, and any other does nothing.
    SessionEffects effects;
    if (ClosesMessageBox(stroke)) {
      box_.reset();
      effects.TextChanged = true;
    }
    return effects;
  }
  const KeyEffects keys = ApplyKey(state_, stroke);
  const std::optional<std::string> failed_page =
      keys.StartHelp ? opener.Open() : std::optional<std::string>();
  // After a failure the hint stays, so the user still sees where help is; only a typed
  // character, a key of its own, dismisses it.
  SessionEffects effects = failed_page && !stroke.Character ? SessionEffects{} : DismissHint();
  if (failed_page) {
    const SessionEffects failure = HelpFailed(*failed_page);
    effects.HelpFailure = failure.HelpFailure;
    effects.TextChanged = effects.TextChanged || failure.TextChanged;
  }
  if (keys.Quit) {
    ended_ = quit_ == QuitMeaning::kEnd;
    effects.Quit = true;
    return effects;
  }
  effects.Redraw = keys.Redraw;
  return effects;
}

SessionEffects Session::ClickAt(std::optional<PixelPoint> at) {
  if (ended_) return {};
  if (box_) {
    SessionEffects effects;
    if (at && box_->OnButton(*at)) {
      box_.reset();
      effects.TextChanged = true;
    }
    return effects;
  }
  return DismissHint();
}

SessionEffects Session::Click(PixelPoint at) { return ClickAt(at); }

SessionEffects Session::Click() { return ClickAt(std::nullopt); }

SessionEffects Session::Tick() {
  SessionEffects effects;
  const bool was_visible = blink_.HintVisible();
  blink_.Tick();
  overlay_.SetHintShown(blink_.HintVisible());
  effects.TextChanged = was_visible != blink_.HintVisible();
  return effects;
}

SessionEffects Session::HelpFailedLater(std::string_view page_path) {
  if (ended_) return {};
  return HelpFailed(page_path);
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

std::vector<PixelRect> Session::TextAreas() const {
  std::vector<PixelRect> areas = overlay_.ShownAreas();
  if (box_) {
    const PixelRect box = box_->Area();
    if (box.left < box.right && box.top < box.bottom) areas.push_back(box);
  }
  return areas;
}

void Session::Render(const PixelBuffer& band, PixelPoint origin) const {
  RasterSurface surface;
  surface.SetScreenSize(picture_);
  surface.Bind(band, origin, picture_);
  ReDraw(state_, surface);
  surface.Unbind();
  overlay_.Paint(band, origin);
  // The box over everything, as a modal box stands over its window.
  if (box_) box_->Paint(band, origin);
}

void Session::RenderPatterns(FillSink& sink, const PixelRect& area) const {
  RasterSurface surface;
  surface.SetScreenSize(picture_);
  surface.Bind(sink, area, picture_);
  ReDraw(state_, surface);
  surface.Unbind();
}
