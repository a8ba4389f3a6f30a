/*
 * Runs child processes against a private X display and watches that display through a direct Xlib
 * connection. RunCommand handles short commands and collects their output, while ChildProcess
 * holds a program that keeps running. XvfbSession points both at its server by passing their
 * environment through OnThisDisplay. Input goes out as xdotool commands, whose failures Check
 * turns into exceptions; screenshots and window manager checks share one Connection, which Connect
 * opens on first use. A program that reads the window manager's properties at its start needs
 * StartWindowManager to return before Launch is called.
 */
#include "xvfb_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Valid only once the process has finished. Just one of code and signal is filled in; the other
// stays 0, so `exited` has to be read first: a killed child also has code 0, yet ExitedWith(0) is
// false for it.
ExitStatus StatusOf(const QProcess& process) {
  ExitStatus status;
  if (process.exitStatus() == QProcess::NormalExit) {
    status.exited = true;
    status.code = process.exitCode();
  } else {
    status.signal = process.exitCode();  // the signal that ended it
  }
  return status;
}

// Splits on any run of whitespace, so "shift+2  F1" gives two words and a blank text gives none.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::stringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// One QProcess call: the program and its arguments.
std::pair<QString, QStringList> Split(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("empty command");
  QStringList args;
  for (auto arg = argv.begin() + 1; arg != argv.end(); ++arg) {
    args << QString::fromStdString(*arg);
  }
  return {QString::fromStdString(argv.front()), args};
}

void Start(QProcess& process, const std::vector<std::string>& argv) {
  const auto [program, args] = Split(argv);
  EndWithParent(process);
  process.start(program, args);
  // start() returns at once; waiting here turns a missing program into an exception at the call
  // instead of an odd exit status later.
  if (!process.waitForStarted()) {
    throw std::runtime_error("cannot start " + argv.front() + ": " +
                             process.errorString().toStdString());
  }
}

// The message carries the status and the command's standard error, as in "xdotool key F1 failed:
// exit status 1: ..."; after a timeout it reads "failed: timed out, killed by signal 9 (Killed):
// ...".
void Check(const CommandResult& result, const std::string& what) {
  if (!result.Ok()) {
    std::ostringstream message;
    message << what << " failed: " << (result.timed_out ? "timed out, " : "") << result.status
            << ": " << result.err;
    throw std::runtime_error(message.str());
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.exited) return out << "exit status " << status.code;
  return out << "killed by signal " << status.signal << " (" << ::strsignal(status.signal) << ")";
}

// All settings are made before Start, because QProcess applies them when it launches the child.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  process_.setProcessEnvironment(options.env);
  process_.setWorkingDirectory(QString::fromStdString(options.working_directory.string()));
  process_.setStandardInputFile(QProcess::nullDevice());
  // Each channel goes to its file, or else to the test's own.
  const bool out_to_file = !options.stdout_path.empty();
  const bool err_to_file = !options.stderr_path.empty();
  if (out_to_file) {
    process_.setStandardOutputFile(QString::fromStdString(options.stdout_path.string()));
  }
  if (err_to_file) {
    process_.setStandardErrorFile(QString::fromStdString(options.stderr_path.string()));
  }
  // With only stdout_path set, the last branch forwards standard error and standard output goes to
  // its file. With both set, no branch runs, since the files already take both channels.
  if (!out_to_file && !err_to_file) {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
  } else if (!out_to_file) {
    process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  } else if (!err_to_file) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }
  Start(process_, argv);
  // Kept here because processId() goes back to 0 when the child ends, while Pid() still has to
  // answer.
  pid_ = process_.processId();
}

ChildProcess::~ChildProcess() { Kill(); }

// Goes through WaitFor rather than reading state() alone: without a running event loop, QProcess
// notices the child's end only inside a wait call.
bool ChildProcess::Running() { return !WaitFor(milliseconds(0)).has_value(); }

// The state is tested first because waitForFinished also returns false for a process that has
// already ended, which would look like a timeout. This makes repeated calls after the end give the
// same status. A negative timeout waits without limit.
std::optional<ExitStatus> ChildProcess::WaitFor(milliseconds timeout) {
  if (process_.state() != QProcess::NotRunning &&
      !process_.waitForFinished(static_cast<int>(timeout.count()))) {
    return std::nullopt;
  }
  return StatusOf(process_);
}

// Can block for about 13 seconds at worst: 3 for the child to act on SIGTERM, then up to 10 for
// SIGKILL to take effect. The destructor takes the same path.
void ChildProcess::Kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (process_.waitForFinished(3000)) return;
  process_.kill();
  process_.waitForFinished(10000);
}

CommandResult RunCommand(const std::vector<std::string>& argv, const QProcessEnvironment& env,
                         milliseconds timeout) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setStandardInputFile(QProcess::nullDevice());
  Start(process, argv);
  CommandResult result;
  // Waiting also drains the child's pipes into QProcess's buffers, so a command with much output
  // does not stall on a full pipe. After a timeout, what it wrote up to then is still returned,
  // and timed_out keeps Ok() false whatever the status says.
  if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
    result.timed_out = true;
    process.kill();
    process.waitForFinished();
  }
  result.status = StatusOf(process);
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

// The condition is tested before the clock, so `done` runs at least once even with a zero timeout.
// The last sleep may overrun the deadline: with 50 ms and an interval of 20, the tests fall at
// about 0, 20, 40 and 60 ms, and only then is false returned.
bool PollUntil(const std::function<bool()>& done, milliseconds timeout, milliseconds interval) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

QProcessEnvironment WithSanitizerOptions(QProcessEnvironment env) {
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  // The run's options first: a test's own, already in env, come after them and so win.
  for (const QString& name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS"),
                              QStringLiteral("LSAN_OPTIONS")}) {
    if (!own.contains(name)) continue;
    const QString run = own.value(name);
    const QString test_own = env.value(name);
    // With "a=1" from the run and "a=0" in env the result is "a=1:a=0". An env copied from the
    // system environment already holds the run's value, which is then kept once instead of
    // doubled.
    env.insert(name, test_own.isEmpty() || test_own == run ? run : run + ':' + test_own);
  }
  return env;
}

// A client connection of the test itself, for screenshots: a GetImage straight into memory.
struct XvfbSession::Connection {
  // The error handler belongs to the whole process, not to this display, and stays in place after
  // the connection closes. As it swallows errors, the methods below have to judge failure by what
  // the Xlib calls return.
  explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {
    if (display == nullptr) throw std::runtime_error("cannot connect to " + name);
    // A failed request must not end the test process, which Xlib's default handler does.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  }
  ~Connection() { XCloseDisplay(display); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The rectangle must lie inside the root window, or the server refuses the request; Capture
  // clips it beforehand. ToImage copies the pixels, so the XImage can be freed before the result
  // is checked, and it is freed on the failing path too.
  QImage Grab(const QRect& r) const {
    XImage* shot = XGetImage(display, DefaultRootWindow(display), r.x(), r.y(),
                             static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()),
                             AllPlanes, ZPixmap);
    if (shot == nullptr) throw std::runtime_error("GetImage failed");
    QImage image = ToImage(*shot);
    XDestroyImage(shot);
    if (image.isNull()) throw std::runtime_error("the screen is not 24-bit TrueColor");
    return image;
  }

  static QImage ToImage(const XImage& shot) {
    if (shot.bits_per_pixel != 32 && shot.bits_per_pixel != 24) return {};
    // Position of the mask's lowest set bit: 0xFF0000 gives 16. A zero mask stops at 32.
    const auto shift_of = [](unsigned long mask) {
      int shift = 0;
      while (shift < 32 && ((mask >> shift) & 1U) == 0) ++shift;
      return shift;
    };
    for (const unsigned long mask : {shot.red_mask, shot.green_mask, shot.blue_mask}) {
      // Each channel must be exactly eight adjacent bits. A 5-bit mask such as 0xF800 shifts down
      // to 0x1F and is refused with a null image, which Grab turns into an exception.
      if ((mask >> shift_of(mask)) != 0xFFU) return {};
    }
    const int red = shift_of(shot.red_mask);
    const int green = shift_of(shot.green_mask);
    const int blue = shift_of(shot.blue_mask);
    const int bytes_pp = shot.bits_per_pixel / 8;
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    // Xvfb's usual layout is QImage's own but for the unused top byte, which must be 0xFF here.
    const bool same_layout =
        bytes_pp == 4 && shot.byte_order == LSBFirst && red == 16 && green == 8 && blue == 0;
    for (int y = 0; y < shot.height; ++y) {
      // Rows are stepped by bytes_per_line, not by width times pixel size, because they may be
      // padded: five 3-byte pixels take 15 bytes, but a row padded to 32 bits takes 16.
      const auto* row = reinterpret_cast<const unsigned char*>(shot.data) +
                        static_cast<std::ptrdiff_t>(y) * shot.bytes_per_line;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      if (same_layout) {
        std::memcpy(out, row, static_cast<std::size_t>(shot.width) * 4);
        for (int x = 0; x < shot.width; ++x) out[x] |= 0xFF000000U;
        continue;
      }
      for (int x = 0; x < shot.width; ++x) {
        const unsigned char* p = row + static_cast<std::ptrdiff_t>(x) * bytes_pp;
        std::uint32_t pixel = 0;
        for (int b = 0; b < bytes_pp; ++b) {
          // Puts the bytes in order of significance whatever the server's byte order. For four
          // bytes sent most significant first, 00 12 34 56 become 0x00123456, and a red shift of
          // 16 then yields 0x12.
          const int byte = shot.byte_order == LSBFirst ? b : bytes_pp - 1 - b;
          pixel |= std::uint32_t{p[b]} << (8 * byte);
        }
        out[x] = qRgb(static_cast<int>((pixel >> red) & 0xFFU),
                      static_cast<int>((pixel >> green) & 0xFFU),
                      static_cast<int>((pixel >> blue) & 0xFFU));
      }
    }
    return image;
  }

  // A window manager is in charge of new windows: someone redirects the root's children.
  bool RootRedirected() const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) != 0 &&
           (attributes.all_event_masks & SubstructureRedirectMask) != 0;
  }

  // An EWMH window manager's own window, named on the root and naming itself back, and the
  // list of what it supports.
  bool EwmhAnnounced() const {
    const Window root = DefaultRootWindow(display);
    const Window check = CheckWindowOf(root);
    // The second lookup guards against a leftover property: if a former window manager's id is
    // still on the root but its window is gone, that window cannot name itself and the check
    // fails.
    return check != None && CheckWindowOf(check) == check &&
           !Values(root, "_NET_SUPPORTED", XA_ATOM).empty();
  }

  // A small window for the window manager to put on screen, which shows that it is past its own
  // start: openbox names itself on the root before it is done starting, and a window mapped
  // meanwhile may never be managed (its map request is lost), so the probe is mapped again
  // until it shows.
  Window MakeProbe() const {
    // Created unmapped; the caller maps it with Map and has to release it with Destroy.
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Placed by us: twm would otherwise wait for a click to place it.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.width = hints.height = 1;
    XSetWMNormalHints(display, probe, &hints);
    return probe;
  }

  // While a window manager redirects the root, this only sends it a request to map the window. The
  // flush is needed because Xlib would otherwise hold the request in its buffer.
  void Map(Window window) const {
    XMapWindow(display, window);
    XFlush(display);
  }

  // IsViewable requires the window's ancestors to be mapped too, so a probe placed inside a frame
  // counts only once the frame is shown.
  bool Viewable(Window window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }

  void Destroy(Window window) const {
    XDestroyWindow(display, window);
    // Waits until the server has handled the request, so the probe is gone before a test takes its
    // first screenshot.
    XSync(display, False);
  }

  // The window that `window` names as the window manager's own; None if none.
  Window CheckWindowOf(Window window) const {
    const std::vector<unsigned long> values = Values(window, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return values.size() == 1 ? values.front() : None;
  }

  // A 32-bit property's values; none if it is missing, of another type, or the window is gone.
  std::vector<unsigned long> Values(Window window, const char* name, Atom type) const {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    // Reads at most 4096 values; a longer list is cut there, which is enough for the callers, who
    // need a single window or just a non-empty list.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format,
                           &count, &after, &data) != Success) {
      return {};
    }
    std::vector<unsigned long> values;
    if (actual_type == type && format == 32 && data != nullptr) {
      // With format 32, Xlib returns an array of long, 8 bytes apiece on 64-bit Linux, so reading
      // it as 32-bit integers would give wrong values.
      const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit form
      values.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return values;
  }

  ::Display* display;
};

// The connection is mutable so that const methods such as Capture can open it. Within this class
// Display names the method, which is why Connection spells Xlib's type as ::Display.
XvfbSession::Connection& XvfbSession::Connect() const {
  if (!connection_) connection_ = std::make_unique<Connection>(Display());
  return *connection_;
}

XvfbSession::XvfbSession(XvfbOptions options) : server_(std::move(options)) {}

// Defined here because destroying connection_ needs the complete Connection type, which the header
// only declares.
XvfbSession::~XvfbSession() = default;

QProcessEnvironment XvfbSession::OnThisDisplay(QProcessEnvironment env) const {
  env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(Display()));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

std::unique_ptr<ChildProcess> XvfbSession::Launch(const std::string& program,
                                                  ProcessOptions options) const {
  options.env = WithSanitizerOptions(OnThisDisplay(std::move(options.env)));
  return std::make_unique<ChildProcess>(std::vector<std::string>{program}, options);
}

void XvfbSession::StartWindowManager(const std::vector<std::string>& argv, bool ewmh,
                                     milliseconds timeout) {
  // Also thrown if the earlier window manager has since ended by itself, since the pointer is
  // cleared only when a start fails. Replacing the home below would otherwise delete a folder
  // still in use.
  if (window_manager_) throw std::logic_error("a window manager runs already");
  window_manager_home_ = std::make_unique<QTemporaryDir>();
  if (!window_manager_home_->isValid()) {
    throw std::runtime_error("no folder for the window manager's home");
  }
  // Neither a developer's own configuration read nor their home written to.
  const QString home = window_manager_home_->path();
  ProcessOptions options;
  options.env = OnThisDisplay(QProcessEnvironment::systemEnvironment());
  options.env.insert(QStringLiteral("HOME"), home);
  options.env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  options.env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
  options.env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  options.stdout_path = (home + QStringLiteral("/stdout.log")).toStdString();
  options.stderr_path = (home + QStringLiteral("/stderr.log")).toStdString();
  window_manager_ = std::make_unique<ChildProcess>(argv, options);

  const Connection& connection = Connect();
  const auto ready = [&] {
    return connection.RootRedirected() && (!ewmh || connection.EwmhAnnounced());
  };
  // Stops early when the window manager dies, so a bad command does not use up the whole timeout.
  // The state is then asked again, as the poll's result does not say which condition ended it.
  PollUntil([&] { return !window_manager_->Running() || ready(); }, timeout);
  bool maps = false;
  if (window_manager_->Running() && ready()) {
    const Window probe = connection.MakeProbe();
    // This poll gets the full timeout anew, so a start may take up to twice `timeout` in total.
    PollUntil(
        [&] {
          maps = connection.Viewable(probe);
          if (!maps) connection.Map(probe);
          return maps || !window_manager_->Running();
        },
        timeout);
    connection.Destroy(probe);
    if (maps) return;
  }
  std::ostringstream message;
  if (window_manager_->Running()) {
    message << argv.front() << " not ready within " << timeout.count() << " ms"
            << (ready() ? " (it mapped no window)" : "");
  } else {
    message << argv.front() << " ended: " << *window_manager_->WaitFor(milliseconds(0));
  }
  // The process is ended before its log is read, so that what it writes while stopping is in the
  // message. Clearing the pointer also lets StartWindowManager be called again.
  window_manager_.reset();
  std::ifstream err(options.stderr_path);
  message << "; its errors: " << std::string(std::istreambuf_iterator<char>(err), {});
  throw std::runtime_error(message.str());
}

// A non-zero exit or a timeout is only reported in the result; callers that want an exception pass
// it to Check. A program that cannot be started throws by itself.
CommandResult XvfbSession::Run(const std::vector<std::string>& argv, milliseconds timeout) const {
  return RunCommand(argv, OnThisDisplay(QProcessEnvironment::systemEnvironment()), timeout);
}

void XvfbSession::Key(const std::string& keys) const {
  std::vector<std::string> argv = {"xdotool", "key"};
  // Each chord becomes an argument of its own: "shift+2 F1" runs xdotool key shift+2 F1, two
  // presses in turn.
  for (std::string& word : Words(keys)) argv.push_back(std::move(word));
  Check(Run(argv), "xdotool key " + keys);
}

void XvfbSession::MovePointer(int x, int y) const {
  Check(Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}), "xdotool mousemove");
}

// One command, so the server sees the motion before the button.
void XvfbSession::Click(int x, int y, int button) const {
  Check(Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
             std::to_string(button)}),
        "xdotool click");
}

QImage XvfbSession::Capture(const QRect& area) const {
  Connection& connection = Connect();
  const QRect screen(0, 0, Width(), Height());
  // A default QRect means the whole screen. Other areas are clipped, so the image can be smaller
  // than asked: on a screen 800 wide, 20 columns from x = 790 give only 10. An area with nothing
  // on the screen throws std::invalid_argument.
  const QRect r = area.isNull() ? screen : area.intersected(screen);
  if (r.isEmpty()) throw std::invalid_argument("capture area outside the screen");
  return connection.Grab(r);
}

XvfbSession::CaptureResult XvfbSession::CaptureUntil(
    const std::function<bool(const QImage&)>& predicate, milliseconds timeout) const {
  CaptureResult result;
  // At least one capture is taken even with a zero timeout, and each replaces the one before. An
  // exception from Capture or the predicate ends the polling and reaches the caller.
  result.met = PollUntil(
      [&] {
        result.image = Capture();
        ++result.captures;
        return predicate(result.image);
      },
      timeout, milliseconds(10));
  return result;
}

}  // namespace e2e
