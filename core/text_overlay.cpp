#include "text_overlay.h"

#include <algorithm>
#include <utility>

#include "user_texts.h"

float EmPixels(float points, double scale) {
  return static_cast<float>(points * 96.0 / 72.0 * scale);
}

TextOverlay::TextOverlay()
    : hint_(kHintText, EmPixels(kHintPoints, 1)),
      prompt_(kFullScreenPromptText, EmPixels(kHintPoints, 1)) {}

void TextOverlay::SetPicture(PixelSize picture, double scale) {
  picture_ = picture;
  if (scale == scale_) return;
  scale_ = scale;
  hint_ = TextLine(kHintText, EmPixels(kHintPoints, scale));
  prompt_ = TextLine(kFullScreenPromptText, EmPixels(kHintPoints, scale));
  SetNotice(std::exchange(notice_text_, std::nullopt));
}

void TextOverlay::SetNotice(const std::optional<std::string>& notice) {
  notice_text_ = notice;
  if (notice) {
    notice_.emplace(*notice, EmPixels(kNoticePoints, scale_));
  } else {
    notice_.reset();
  }
}

// As wide as the screen, its top at half of what the screen leaves free beside it.
PixelRect TextOverlay::HintArea() const {
  const int top = (picture_.height - hint_.Height()) / 2;
  return {0, top, picture_.width, top + hint_.Height()};
}

PixelRect TextOverlay::PromptArea() const {
  const PixelRect hint = HintArea();
  return {0, hint.bottom, picture_.width, hint.bottom + prompt_.Height()};
}

PixelRect TextOverlay::NoticeArea() const {
  return {0, 0, picture_.width, notice_ ? notice_->Height() : 0};
}

std::vector<PixelRect> TextOverlay::ShownAreas() const {
  std::vector<PixelRect> areas;
  const auto add = [&](PixelRect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, picture_.width);
    r.bottom = std::min(r.bottom, picture_.height);
    if (r.left < r.right && r.top < r.bottom) areas.push_back(r);
  };
  if (notice_) add(NoticeArea());
  if (hint_shown_) add(HintArea());
  if (hint_shown_ && prompt_shown_) add(PromptArea());
  return areas;
}

void TextOverlay::Paint(const PixelBuffer& band, PixelPoint origin) const {
  // The hint over the notice where a small screen makes them meet, as it was shown last.
  if (notice_) notice_->Paint(band, origin, NoticeArea(), kTextColour, kBlack);
  if (hint_shown_) {
    if (prompt_shown_) prompt_.Paint(band, origin, PromptArea(), kTextColour, kBlack);
    hint_.Paint(band, origin, HintArea(), kTextColour, kBlack);
  }
}
