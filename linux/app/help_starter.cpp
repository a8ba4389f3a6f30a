#include "help_starter.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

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
}  // namespace

HelpStarter::HelpStarter(EventLoop& loop, std::chrono::milliseconds watch_period)
    : loop_(loop), watch_period_(watch_period) {}

HelpStarter::~HelpStarter() {
  for (Child& child : children_) Release(child);
}

bool HelpStarter::Start(const std::string& program, const std::string& argument,
                        std::function<void()> failed_soon) {
  std::string program_arg = program;
  std::string page_arg = argument;
  char* argv[] = {program_arg.data(), page_arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;

  Child& child = children_.emplace_back();
  const auto it = std::prev(children_.end());
  child.pid = pid;
  child.started = EventLoop::Clock::now();
  child.failed_soon = std::move(failed_soon);
  child.pidfd = OpenPidFd(pid);
  if (child.pidfd >= 0) {
    loop_.Watch(child.pidfd, [this, it] { Collect(it); });
  } else {
    child.poll = loop_.StartTimer(kPollInterval, true, [this, it] { Collect(it); });
  }
  return true;
}

void HelpStarter::Collect(std::list<Child>::iterator it) {
  int status = 0;
  const pid_t ended = waitpid(it->pid, &status, WNOHANG);
  const bool watched = EventLoop::Clock::now() - it->started <= watch_period_;
  if (ended == 0) {
    // Still running. Without a pidfd nothing would wake us once the watch is over.
    if (it->poll != 0 && !watched) {
      Release(*it);
      children_.erase(it);
    }
    return;
  }
  const bool failed = ended > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::function<void()> failed_soon = std::move(it->failed_soon);
  Release(*it);
  children_.erase(it);
  if (failed && watched && failed_soon) failed_soon();
}

void HelpStarter::Release(Child& child) {
  if (child.pidfd >= 0) {
    loop_.Unwatch(child.pidfd);
    close(child.pidfd);
  }
  if (child.poll != 0) loop_.StopTimer(child.poll);
  child.pidfd = -1;
  child.poll = 0;
}
