#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "picture_areas.h"
#include "picture_fill_sink.h"
#include "raster_surface.h"
#include "session.h"
#include "window_back_end.h"

// A window that is only pixels: it keeps what the front end presents, composed as the X11 back
// end composes it (the patterns as fills outside the text, the text as Session::Render's
// pixels), so that a test sees the picture the window would show. Black until presented.
class FakeWindowBackEnd final : public WindowBackEnd {
 public:
  explicit FakeWindowBackEnd(PixelSize screen) : screen_(screen), shown_(screen) {
    shown_.Fill(RasterSurface::ToPixel(kBlack));
  }

  std::vector<Monitor> Monitors() override { return {Monitor{"FAKE-1", screen_, {}, 1.0}}; }
  std::optional<std::size_t> DefaultMonitor() override { return std::nullopt; }
  bool Open(std::optional<std::size_t> /*monitor*/, WindowEvents& events) override {
    events_ = &events;
    return true;
  }
  const std::string& OpenFailure() const override { return failure_; }
  bool BlackUntilPresented() const override { return true; }

  void Present(const std::vector<PixelRect>& areas, const Session& session) override {
    presents_.push_back(areas);
    const PixelRect picture{0, 0, screen_.width, screen_.height};
    std::vector<PixelRect> text;
    for (const PixelRect& area : session.TextAreas()) {
      if (const auto clipped = Overlap(area, picture)) text.push_back(*clipped);
    }
    PictureFillSink filler(shown_.Buffer());
    for (const PixelRect& dirty : areas) {
      const std::optional<PixelRect> area = Overlap(dirty, picture);
      if (!area) continue;
      for (const PixelRect& r : AreasOutside(*area, text)) session.RenderPatterns(filler, r);
      for (const PixelRect& t : text) {
        if (const auto part = Overlap(*area, t)) RenderInto(*part, session);
      }
    }
  }

  // The window comes up as the X11 back end brings it: its size, no notice, then the first
  // exposure.
  void Map(double scale = 1) {
    events_->PictureChanged(screen_, scale);
    events_->NoticeChanged(std::nullopt);
    events_->Shown();
  }

  const PixelImage& Shown() const { return shown_; }
  // Every Present's areas, in order.
  const std::vector<std::vector<PixelRect>>& Presents() const { return presents_; }
  bool WholePicture(const std::vector<PixelRect>& areas) const {
    return areas == std::vector<PixelRect>{{0, 0, screen_.width, screen_.height}};
  }

 private:
  void RenderInto(const PixelRect& part, const Session& session) {
    PixelBuffer all = shown_.Buffer();
    const PixelBuffer band{all.pixels + part.top * all.stride + part.left * 4, all.stride,
                           part.right - part.left, part.bottom - part.top, all.order};
    session.Render(band, {part.left, part.top});
  }

  PixelSize screen_;
  PixelImage shown_;
  WindowEvents* events_ = nullptr;
  std::string failure_;
  std::vector<std::vector<PixelRect>> presents_;
};
