// libFuzzer target: a byte stream read as key presses, clicks, blink ticks and idle moments for one
// window on the offscreen platform with fake services. Whatever arrives, the settings stay in
// their ranges and the picture on screen is the one the state describes.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fake_services.h"
#include "key_translation.h"
#include "pattern_state.h"
#include "pattern_window.h"
#include "qimage_pixels.h"
#include "raster_surface.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "key_fuzzer: %s\n", what);
  std::abort();
}

void FailOnWarning(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  std::fprintf(stderr, "Qt: %s\n", qPrintable(message));
  Finding("Qt warned");
}

// The input, consumed a byte at a time; zeros once it runs out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t Next16() { return static_cast<std::uint16_t>(Next() | Next() << 8); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Keys worth reaching often: the commands, the digit row shifted, F1, and some without a command.
constexpr int kKeys[] = {Qt::Key_1,
                         Qt::Key_2,
                         Qt::Key_3,
                         Qt::Key_4,
                         Qt::Key_5,
                         Qt::Key_6,
                         Qt::Key_7,
                         Qt::Key_8,
                         Qt::Key_9,
                         Qt::Key_0,
                         Qt::Key_Exclam,
                         Qt::Key_At,
                         Qt::Key_NumberSign,
                         Qt::Key_Dollar,
                         Qt::Key_Percent,
                         Qt::Key_AsciiCircum,
                         Qt::Key_Ampersand,
                         Qt::Key_Asterisk,
                         Qt::Key_ParenLeft,
                         Qt::Key_Plus,
                         Qt::Key_Minus,
                         Qt::Key_BracketLeft,
                         Qt::Key_BracketRight,
                         Qt::Key_D,
                         Qt::Key_F1,
                         Qt::Key_F2,
                         Qt::Key_A,
                         Qt::Key_Escape,
                         Qt::Key_Shift,
                         Qt::Key_Space,
                         Qt::Key_Return,
                         Qt::Key_Q,
                         Qt::Key_unknown};
constexpr char16_t kTexts[] = {u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9',  u'0', u'!',
                               u'@', u'#', u'$', u'%', u'^', u'&', u'*', u'(', u'+',  u'-', u'[',
                               u']', u'd', 0,    0,    u'a', 27,   0,    u' ', u'\r', u'q', 0};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
static_assert(sizeof kTexts / sizeof kTexts[0] == kKeyCount);

Qt::KeyboardModifiers Modifiers(std::uint8_t bits) {
  Qt::KeyboardModifiers mods;
  if (bits & 1) mods |= Qt::ShiftModifier;
  if (bits & 2) mods |= Qt::ControlModifier;
  if (bits & 4) mods |= Qt::AltModifier;
  if (bits & 8) mods |= Qt::KeypadModifier;
  if (bits & 16) mods |= Qt::MetaModifier;
  return mods;
}

// A key event: a listed key with its usual text, or any key code with any one or two characters.
QKeyEvent MakeKey(Bytes& in) {
  const std::uint8_t form = in.Next();
  const Qt::KeyboardModifiers mods = Modifiers(in.Next());
  const quint32 scan = form & 0x80 ? in.Next() : 0;
  if ((form & 0x40) == 0) {
    const std::size_t i = form % kKeyCount;
    const QString text = kTexts[i] != 0 ? QString(QChar(kTexts[i])) : QString();
    return QKeyEvent(QEvent::KeyPress, kKeys[i], mods, scan, 0, 0, text);
  }
  const int key = static_cast<int>(in.Next16()) | (form & 1 ? 0x01000000 : 0);
  QString text;
  for (int n = (form >> 1) & 3; n > 0; --n) text += QChar(in.Next16());
  return QKeyEvent(QEvent::KeyPress, key, mods, scan, 0, 0, text);
}

void CheckRanges(const PatternWindow& window) {
  const PatternState& s = window.State();
  if (s.PenWidth < kMinPenWidth || s.PenWidth > kMaxPenWidth) {
    Finding("pen width out of range");
  }
  if (s.GridCount < kMinGridCount || s.GridCount > kMaxGridCount) Finding("grid out of range");
  if (s.ColourIndex < 0 || s.ColourIndex >= kPaletteSize) Finding("colour out of range");
}

// The picture against the window's own state drawn afresh, outside the hint's strip if shown.
void CheckPicture(PatternWindow& window) {
  const QImage actual = window.Picture().convertToFormat(QImage::Format_RGB32);
  const QSize size = window.screen()->geometry().size() * window.screen()->devicePixelRatio();
  if (actual.size() != size) Finding("picture size differs from the screen");
  QImage expected(size, QImage::Format_RGB32);
  RasterSurface surface(PixelSizeOf(size));
  surface.Bind(PixelsOf(expected));
  ReDrawEveryPattern(window.State(), surface);
  const bool hint = window.Blink().HintVisible();
  const QRect strip = window.HintRect();
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      if (hint && strip.contains(x, y)) continue;
      if (actual.pixel(x, y) != expected.pixel(x, y)) Finding("picture differs from the state");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A small screen keeps each run cheap; the offscreen platform needs no display. The platform
  // reads the file while the application starts, so it can go right after.
  QTemporaryFile config(QStringLiteral("/tmp/vistrel-fuzz-screen-XXXXXX.json"));
  if (!config.open()) Finding("cannot write the screen configuration");
  config.write(R"({"screens": [{"name": "fuzz", "x": 0, "y": 0, "width": 160, "height": 100,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  config.flush();
  const QByteArray platform = "offscreen:configfile=" + config.fileName().toLocal8Bit();
  setenv("QT_QPA_PLATFORM", platform.constData(), 1);
  // Never destroyed: libFuzzer leaves through exit(), after Qt's own statics are gone.
  new QGuiApplication(*argc, *argv);
  qInstallMessageHandler(FailOnWarning);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  FakeServices fakes;
  PatternWindow window(PlatformServices{fakes.processes, fakes.messages, fakes.app});
  window.showFullScreen();
  for (int i = 0; i < 100 && !window.isExposed(); ++i) QCoreApplication::processEvents();
  if (!window.isExposed()) Finding("the window was not shown");

  while (!in.Empty() && fakes.app.ended == 0) {
    const std::uint8_t op = in.Next();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {  // a key as the toolkit delivers it
        QKeyEvent press = MakeKey(in);
        QCoreApplication::sendEvent(&window, &press);
        break;
      }
      case 3: {  // a key through the X or Wayland translation
        const QKeyEvent event = MakeKey(in);
        window.HandleKey(TranslateKey(event, true));
        break;
      }
      case 4: {  // a click anywhere, or just outside
        const QPointF at(in.Next() % (window.width() + 8) - 4,
                         in.Next() % (window.height() + 8) - 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        break;
      }
      case 5:  // a blink step, only while the blink runs, as the timer would
        if (window.BlinkTimer().isActive()) window.OnBlinkTick();
        break;
      case 6:  // whether the opener will start next time
        fakes.processes.succeed = (op & 0x80) != 0;
        break;
      default:  // idle: the window presents what is pending; now and then the picture is judged
        QCoreApplication::sendPostedEvents(&window);
        if (op & 0x80) CheckPicture(window);
        break;
    }
    CheckRanges(window);
    if (fakes.messages.shown.size() > fakes.processes.starts.size()) {
      Finding("a message box without a failed opener");
    }
  }
  if (fakes.app.ended == 0) CheckPicture(window);
  return 0;
}
