#pragma once

#include <QObject>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A Wayland output as the compositor drives it: its name and the pixels of its current mode,
// turned as the output is turned.
struct WaylandOutputMode {
  std::string name;
  QSize pixels;
};

// Read on a connection of our own to the compositor that WAYLAND_DISPLAY names, because Qt 6.4
// reports only the output's logical size and a whole scale. Empty when none can be read.
std::vector<WaylandOutputMode> ReadWaylandOutputModes();

// Whether the compositor tells clients a fractional scale of their own (wp_fractional_scale_v1),
// which Qt 6.5 and later use to draw in the output's pixels.
bool CompositorOffersFractionalScale();

class QScreen;

// The pixels of the screen's current mode where it is a Wayland output, read afresh; nothing on
// other platforms or when the compositor does not say.
std::optional<QSize> WaylandOutputPixels(const QScreen& screen);

struct WaylandOutputConnection;
class QSocketNotifier;

// Tells when an output comes, goes or takes another mode. Qt 6.4 says nothing when the logical
// size stays the same (1920x1080 at 150 % and 2560x1440 at 200 % are both 1280x720 points), yet
// the picture's pixels change. A connection of its own to the compositor, read when its socket
// wakes; does nothing where there is no compositor.
class WaylandOutputWatch final : public QObject {
  Q_OBJECT

 public:
  WaylandOutputWatch();
  ~WaylandOutputWatch() override;

 signals:
  void Changed();

 private:
  void Read();

  std::unique_ptr<WaylandOutputConnection> connection_;
  QSocketNotifier* notifier_ = nullptr;
};
