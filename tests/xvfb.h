// A private X server for a test: Xvfb on a free display number.
#pragma once
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

class Xvfb {
 public:
  /// Starts Xvfb with one screen of the given size ("WxH", or "WxHxDEPTH";
  /// 24 bits by default); display() is "" on failure.
/// -noreset: like a desktop that has clients, the server keeps its state
/// between our short connections.
  explicit Xvfb(const std::string& size) {
    for (int n = 90; n < 190 && display_.empty(); ++n) {
      std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      struct stat st;
      if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
      std::string name = ":" + std::to_string(n);
      pid_ = fork();
      if (pid_ == 0) {
        // Gone with the test process, and holding none of its output: a test
        // that dies must not leave a server that keeps ctest waiting.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", (size.find('x') != size.rfind('x') ? size : size + "x24").c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int i = 0; i < 500; ++i) {
        if (stat(socket.c_str(), &st) == 0) {
          display_ = name;
          break;
        }
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // lost a race for n
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
