// What the session tests share: a peer process of the session serving its two windows, a window
// of the calling thread, and handles written as the peer reads them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "child_process.h"
#include "platform.h"

namespace platform::testing {

inline std::uintptr_t value(WindowHandle window) {
  return reinterpret_cast<std::uintptr_t>(window);
}

inline WindowHandle parseHandle(const std::string& text) {
  return reinterpret_cast<WindowHandle>(std::strtoull(text.c_str(), nullptr, 16));
}

inline std::string hex(WindowHandle window) {
  std::ostringstream text;
  text << std::hex << value(window);
  return text.str();
}

inline std::string peerProgram() { return host::besideThisProgram("platform_session_peer"); }

// A peer process that serves a top-level and a message-only window until its input ends.
class Peer {
 public:
  explicit Peer(host::ChildOptions options = {}) : process_(peerProgram(), {"serve"}, options) {
    std::istringstream line(process_.readLine());
    std::string word, top, messageOnly;
    line >> word >> top >> messageOnly;
    if (word == "windows") {
      top_ = parseHandle(top);
      messageOnly_ = parseHandle(messageOnly);
    }
  }
  ~Peer() { stop(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  WindowHandle top() const { return top_; }
  WindowHandle messageOnly() const { return messageOnly_; }
  host::ChildProcess& process() { return process_; }
  int stop() {
    process_.closeInput();
    return process_.wait();
  }

 private:
  host::ChildProcess process_;
  WindowHandle top_ = nullptr;
  WindowHandle messageOnly_ = nullptr;
};

// A message-only window of the calling thread, of a class registered for it.
class ThreadWindow {
 public:
  ThreadWindow(const char* className, WindowProcedure procedure) {
    registerWindowClass(className, procedure, 0);
    window_ = createWindow(className, WindowKind::messageOnly, nullptr);
  }
  ~ThreadWindow() { destroyWindow(window_); }
  ThreadWindow(const ThreadWindow&) = delete;
  ThreadWindow& operator=(const ThreadWindow&) = delete;
  WindowHandle handle() const { return window_; }

 private:
  WindowHandle window_ = nullptr;
};

}  // namespace platform::testing
