#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

struct RenderRun {
  int status = -1;  // -1 when it did not exit by itself
  std::string out;
  std::string err;
};

// The built program, started as a user would: no display of any kind in its environment.
// Standard output and error go to files outside the directory it runs in.
class RenderProcess {
 public:
  RenderProcess(const std::vector<std::string>& args, const std::string& directory) {
    const std::string out_name = Capture(out_path_);
    const std::string err_name = Capture(err_path_);
    std::vector<std::string> argv_text = {VISTREL_RENDER_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
      const int out = open(out_name.c_str(), O_WRONLY);
      const int err = open(err_name.c_str(), O_WRONLY);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(directory.c_str()) != 0) {
        _exit(127);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  RenderProcess(const RenderProcess&) = delete;
  RenderProcess& operator=(const RenderProcess&) = delete;
  ~RenderProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
  }

  // Whether it has ended; does not wait.
  bool Ended() {
    if (ended_ || pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  // Waits for the end, killing it after limit; then what it wrote.
  RenderRun Wait(std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    RenderRun run;
    if (!Ended()) return run;
    run.status = status_;
    run.out = ReadFile(out_path_);
    run.err = ReadFile(err_path_);
    return run;
  }

 private:
  static std::string Capture(std::string& path) {
    path = (std::filesystem::temp_directory_path() / "vistrel-render-output-XXXXXX").string();
    const int descriptor = mkstemp(path.data());
    if (descriptor >= 0) close(descriptor);
    return path;
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string out_path_;
  std::string err_path_;
};

inline RenderRun RunVistrelRender(const std::vector<std::string>& args,
                                  const std::string& directory) {
  return RenderProcess(args, directory).Wait();
}
