#include "xvfb_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Descriptors from here up are free in the child while it rearranges its own.
constexpr int kScratchFd = 100;

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::pair<Fd, Fd> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno("pipe2");
  return {Fd(fds[0]), Fd(fds[1])};
}

Fd OpenForChild(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) ThrowErrno("open " + path.string());
  return Fd(fd);
}

std::string ResolveProgram(const std::string& program, const Environment& env) {
  if (program.find('/') != std::string::npos) return program;
  const std::string path = env.Get("PATH").value_or("");
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error("not found on PATH: " + program);
}

ExitStatus FromWaitStatus(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// In the forked child: arranges the descriptors, then execs; reports errno on `error_fd` if that
// fails. Only async-signal-safe calls here.
[[noreturn]] void ExecChild(const char* program, char* const* args, char* const* envp,
                            const char* cwd, const std::vector<std::pair<int, int>>& plan,
                            pid_t parent, int error_fd) {
  // The child dies with the test, so no X server outlives a crashed or timed-out run.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  ::setpgid(0, 0);
  constexpr std::size_t kMaxFds = 16;
  int scratch[kMaxFds];
  const std::size_t count = plan.size() < kMaxFds ? plan.size() : kMaxFds;
  int first_free = 3;
  bool ok = true;
  // Copies first, so that no target overwrites a source still to be copied.
  for (std::size_t i = 0; i < count && ok; ++i) {
    scratch[i] = ::fcntl(plan[i].second, F_DUPFD, kScratchFd);
    ok = scratch[i] >= 0;
  }
  for (std::size_t i = 0; i < count && ok; ++i) {
    ok = ::dup2(scratch[i], plan[i].first) >= 0;
    if (plan[i].first >= first_free) first_free = plan[i].first + 1;
  }
  if (ok) {
    // Nothing else of the test's leaks into the child.
    if (::close_range(static_cast<unsigned>(first_free), ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = first_free; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ok = *cwd == '\0' || ::chdir(cwd) == 0;
  }
  if (ok) ::execve(program, args, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(error_fd, &error, sizeof error);
  ::_exit(127);
}

// fork + execve. `fds` maps a child descriptor to one of the test's.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& env,
            const std::filesystem::path& working_directory, const std::map<int, int>& fds) {
  if (argv.empty()) throw std::invalid_argument("empty command");
  const std::string program = ResolveProgram(argv[0], env);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> entries = env.Entries();
  std::vector<char*> envp;
  for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string cwd = working_directory.string();
  const std::vector<std::pair<int, int>> plan(fds.begin(), fds.end());
  auto [error_read, error_write] = MakePipe();
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) ThrowErrno("fork");
  if (pid == 0) {
    ExecChild(program.c_str(), args.data(), envp.data(), cwd.c_str(), plan, parent,
              error_write.Get());
  }
  error_write.Reset();
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(error_read.Get(), &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    ::waitpid(pid, nullptr, 0);
    errno = child_errno;
    ThrowErrno("start " + program);
  }
  return pid;
}

// Descriptors the child gets for its standard streams; the caller keeps them open until the
// child has been spawned.
struct StandardStreams {
  Fd in;
  Fd out;
  Fd err;

  std::map<int, int> Plan(std::map<int, int> extra) const {
    extra[0] = in.Get();
    if (out.Get() >= 0) extra[1] = out.Get();
    if (err.Get() >= 0) extra[2] = err.Get();
    return extra;
  }
};

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::stringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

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

Environment Environment::Inherited() {
  Environment env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) env.vars_[text.substr(0, eq)] = text.substr(eq + 1);
  }
  return env;
}

Environment& Environment::Set(const std::string& name, const std::string& value) {
  vars_[name] = value;
  return *this;
}

Environment& Environment::Unset(const std::string& name) {
  vars_.erase(name);
  return *this;
}

std::optional<std::string> Environment::Get(const std::string& name) const {
  const auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Environment::Entries() const {
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars_) entries.push_back(name + "=" + value);
  return entries;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  StandardStreams streams{OpenForChild("/dev/null", O_RDONLY), Fd(), Fd()};
  if (!options.stdout_path.empty()) {
    streams.out = OpenForChild(options.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  if (!options.stderr_path.empty()) {
    streams.err = OpenForChild(options.stderr_path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  pid_ = Spawn(argv, options.env, options.working_directory, streams.Plan(options.extra_fds));
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Running() { return !WaitFor(milliseconds(0)).has_value(); }

std::optional<ExitStatus> ChildProcess::WaitFor(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = FromWaitStatus(status);
    } else if (done < 0 && errno != EINTR) {
      ThrowErrno("waitpid");
    } else if (Clock::now() >= deadline) {
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(milliseconds(5));
    }
  }
  return status_;
}

void ChildProcess::Kill() {
  if (pid_ < 0 || status_) return;
  ::kill(pid_, SIGTERM);
  if (WaitFor(milliseconds(3000))) return;
  ::kill(pid_, SIGKILL);
  WaitFor(milliseconds(10000));
}

CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& env,
                         milliseconds timeout) {
  auto [out_read, out_write] = MakePipe();
  auto [err_read, err_write] = MakePipe();
  const Fd in = OpenForChild("/dev/null", O_RDONLY);
  const pid_t pid =
      Spawn(argv, env, {}, {{0, in.Get()}, {1, out_write.Get()}, {2, err_write.Get()}});
  out_write.Reset();
  err_write.Reset();

  CommandResult result;
  const auto deadline = Clock::now() + timeout;
  std::string* sinks[] = {&result.out, &result.err};
  Fd* sources[] = {&out_read, &err_read};
  char buffer[1 << 16];
  while (out_read.Get() >= 0 || err_read.Get() >= 0) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[2];
    for (int i = 0; i < 2; ++i) fds[i] = pollfd{sources[i]->Get(), POLLIN, 0};
    if (::poll(fds, 2, static_cast<int>(left)) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        sources[i]->Reset();
      }
    }
  }
  if (result.timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = FromWaitStatus(status);
  return result;
}

bool PollUntil(const std::function<bool()>& done, milliseconds timeout, milliseconds interval) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) ThrowErrno("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A client connection of the test itself, for screenshots: a GetImage straight into memory.
struct XvfbSession::Connection {
  explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {
    if (display == nullptr) throw std::runtime_error("cannot connect to " + name);
    // A failed request must not end the test process, which Xlib's default handler does.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  }
  ~Connection() { XCloseDisplay(display); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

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
    const auto shift_of = [](unsigned long mask) {
      int shift = 0;
      while (shift < 32 && ((mask >> shift) & 1U) == 0) ++shift;
      return shift;
    };
    for (const unsigned long mask : {shot.red_mask, shot.green_mask, shot.blue_mask}) {
      if ((mask >> shift_of(mask)) != 0xFFU) return {};
    }
    const int red = shift_of(shot.red_mask);
    const int green = shift_of(shot.green_mask);
    const int blue = shift_of(shot.blue_mask);
    const int bytes_pp = shot.bits_per_pixel / 8;
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    // Xvfb's usual layout is QImage's own but for the unused top byte, which must be 0xFF here.
    const bool native =
        bytes_pp == 4 && shot.byte_order == LSBFirst && red == 16 && green == 8 && blue == 0;
    for (int y = 0; y < shot.height; ++y) {
      const auto* row = reinterpret_cast<const unsigned char*>(shot.data) +
                        static_cast<std::ptrdiff_t>(y) * shot.bytes_per_line;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      if (native) {
        std::memcpy(out, row, static_cast<std::size_t>(shot.width) * 4);
        for (int x = 0; x < shot.width; ++x) out[x] |= 0xFF000000U;
        continue;
      }
      for (int x = 0; x < shot.width; ++x) {
        const unsigned char* p = row + static_cast<std::ptrdiff_t>(x) * bytes_pp;
        std::uint32_t pixel = 0;
        for (int b = 0; b < bytes_pp; ++b) {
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

  ::Display* display;
};

XvfbSession::XvfbSession(XvfbOptions options) : options_(std::move(options)) {
  auto [display_read, display_write] = MakePipe();
  log_path_ = std::filesystem::temp_directory_path() /
              ("vistrel-e2e-xvfb-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log");
  std::vector<std::string> argv = {
      "Xvfb",
      "-displayfd",
      "3",
      "-noreset",
      "-nolisten",
      "tcp",
      "-screen",
      "0",
      std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24"};
  if (options_.white_root) argv.emplace_back("-wr");
  argv.insert(argv.end(), options_.extra_args.begin(), options_.extra_args.end());
  ProcessOptions process;
  process.stdout_path = log_path_;
  process.stderr_path = log_path_;
  process.extra_fds = {{3, display_write.Get()}};
  server_ = std::make_unique<ChildProcess>(argv, process);
  display_write.Reset();

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  const auto deadline = Clock::now() + milliseconds(20000);
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd fd{display_read.Get(), POLLIN, 0};
    const int ready = left > 0 ? ::poll(&fd, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    char c = 0;
    if (ready <= 0 || ::read(display_read.Get(), &c, 1) != 1) {
      std::ifstream log(log_path_);
      const std::string text((std::istreambuf_iterator<char>(log)), {});
      server_.reset();
      std::filesystem::remove(log_path_);
      throw std::runtime_error("Xvfb did not start: " + text);
    }
    number += c;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

XvfbSession::~XvfbSession() {
  connection_.reset();
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove(log_path_, ignored);
}

Environment XvfbSession::OnThisDisplay(Environment env) const {
  env.Set("DISPLAY", display_);
  env.Unset("WAYLAND_DISPLAY");
  env.Unset("QT_QPA_PLATFORM");
  return env;
}

Environment XvfbSession::ClientEnvironment() const {
  return OnThisDisplay(Environment::Inherited());
}

std::unique_ptr<ChildProcess> XvfbSession::Launch(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  ProcessOptions options) const {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  options.env = OnThisDisplay(std::move(options.env));
  return std::make_unique<ChildProcess>(argv, options);
}

CommandResult XvfbSession::Run(const std::vector<std::string>& argv, milliseconds timeout) const {
  return RunCommand(argv, ClientEnvironment(), timeout);
}

void XvfbSession::Key(const std::string& keys) const {
  std::vector<std::string> argv = {"xdotool", "key"};
  for (std::string& word : SplitWords(keys)) argv.push_back(std::move(word));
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

std::vector<std::string> XvfbSession::VisibleWindowsByClass(const std::string& regex) const {
  return SplitWords(Run({"xdotool", "search", "--onlyvisible", "--class", regex}).out);
}

std::vector<std::string> XvfbSession::VisibleWindowsByName(const std::string& regex) const {
  return SplitWords(Run({"xdotool", "search", "--onlyvisible", "--name", regex}).out);
}

std::optional<std::string> XvfbSession::WaitForWindowByClass(const std::string& regex,
                                                             milliseconds timeout) const {
  std::optional<std::string> found;
  PollUntil(
      [&] {
        const std::vector<std::string> ids = VisibleWindowsByClass(regex);
        if (!ids.empty()) found = ids.front();
        return found.has_value();
      },
      timeout, milliseconds(50));
  return found;
}

std::optional<QRect> XvfbSession::WindowGeometry(const std::string& id) const {
  const CommandResult result = Run({"xdotool", "getwindowgeometry", "--shell", id});
  if (!result.Ok()) return std::nullopt;
  std::map<std::string, int> values;
  std::stringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

void XvfbSession::MoveWindow(const std::string& id, int x, int y) const {
  Check(Run({"xdotool", "windowmove", id, std::to_string(x), std::to_string(y)}),
        "xdotool windowmove");
}

QImage XvfbSession::Capture(const QRect& area) const {
  if (!connection_) connection_ = std::make_unique<Connection>(display_);
  const QRect screen(0, 0, options_.width, options_.height);
  const QRect r = area.isNull() ? screen : area.intersected(screen);
  if (r.isEmpty()) throw std::invalid_argument("capture area outside the screen");
  return connection_->Grab(r);
}

XvfbSession::CaptureResult XvfbSession::CaptureUntil(
    const std::function<bool(const QImage&)>& predicate, milliseconds timeout) const {
  CaptureResult result;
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
