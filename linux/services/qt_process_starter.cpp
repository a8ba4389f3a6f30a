#include "qt_process_starter.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>
#include <vector>

#include "session_bus.h"

extern char** environ;

namespace {
constexpr std::chrono::milliseconds kPollInterval{100};

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The environment the user gave this program: without the session bus address it set itself.
std::vector<char*> ChildEnvironment() {
  std::vector<char*> env;
  const std::size_t name_length = std::strlen(kSessionBusVariable);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const bool own_address = SessionBusAddressOverridden() &&
                             std::strncmp(*entry, kSessionBusVariable, name_length) == 0 &&
                             (*entry)[name_length] == '=';
    if (!own_address) env.push_back(*entry);
  }
  env.push_back(nullptr);
  return env;
}
}  // namespace

QtProcessStarter::QtProcessStarter(std::chrono::milliseconds watch_period)
    : watch_period_(watch_period) {}

// Children still running are left to run: the help page stays open after the program ends.
QtProcessStarter::~QtProcessStarter() {
  for (Child& child : children_) {
    delete child.exited;
    delete child.poll;
    child.exited = nullptr;
    child.poll = nullptr;
    Release(child);
  }
}

bool QtProcessStarter::Start(const QString& program, const QStringList& arguments,
                             std::function<void()> failed_soon) {
  std::vector<QByteArray> encoded{QFile::encodeName(program)};
  for (const QString& argument : arguments) encoded.push_back(QFile::encodeName(argument));
  std::vector<char*> argv;
  for (QByteArray& a : encoded) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  std::vector<char*> env = ChildEnvironment();
  if (posix_spawnp(&pid, argv.front(), nullptr, nullptr, argv.data(), env.data()) != 0) {
    return false;
  }

  Child& child = children_.emplace_back();
  const auto it = std::prev(children_.end());
  child.pid = pid;
  child.failed_soon = std::move(failed_soon);
  child.age.start();
  child.pidfd = OpenPidFd(pid);
  if (child.pidfd >= 0) {
    child.exited = new QSocketNotifier(child.pidfd, QSocketNotifier::Read);
    QObject::connect(child.exited, &QSocketNotifier::activated, [this, it] { Collect(it); });
  } else {
    child.poll = new QTimer;
    child.poll->setInterval(kPollInterval);
    QObject::connect(child.poll, &QTimer::timeout, [this, it] { Collect(it); });
    child.poll->start();
  }
  return true;
}

void QtProcessStarter::Collect(std::list<Child>::iterator it) {
  int status = 0;
  const pid_t ended = waitpid(it->pid, &status, WNOHANG);
  const bool watched = std::chrono::milliseconds(it->age.elapsed()) <= watch_period_;
  if (ended == 0) {
    // Still running. Without a pidfd there is nothing to wake us once the watch is over.
    if (it->poll && !watched) {
      Release(*it);
      children_.erase(it);
    }
    return;
  }
  const bool failed = ended > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::function<void()> failed_soon = std::move(it->failed_soon);
  Release(*it);
  children_.erase(it);
  // Last, as it may open a modal box and run the event loop.
  if (failed && watched && failed_soon) failed_soon();
}

void QtProcessStarter::Release(Child& child) {
  // deleteLater: Collect runs inside the notifier's or the timer's own signal.
  if (child.exited) {
    child.exited->setEnabled(false);
    child.exited->deleteLater();
  }
  if (child.poll) {
    child.poll->stop();
    child.poll->deleteLater();
  }
  child.exited = nullptr;
  child.poll = nullptr;
  if (child.pidfd >= 0) close(child.pidfd);
  child.pidfd = -1;
}
