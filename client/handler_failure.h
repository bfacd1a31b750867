// What becomes of an exception that leaves application code (an event handler) while the
// window's messages are dispatched. It must not cross the system's own frames, which on Windows
// would end the process, so the window procedure stops it and writes a diagnostic line; when
// the library's own dispatch call runs on the thread, that call rethrows it to its caller.
#pragma once

#include <exception>

namespace client {

// The library's dispatch call while it runs on this thread. The first failure stopped under it
// is kept for it; any later one leaves only its line. Calls nest, as a handler may dispatch:
// the innermost keeps the failure.
class DispatchCall {
 public:
  DispatchCall();
  ~DispatchCall();
  DispatchCall(const DispatchCall&) = delete;
  DispatchCall& operator=(const DispatchCall&) = delete;

  bool failed() const { return static_cast<bool>(failure); }
  // Throws the kept failure, if there is one.
  void rethrowFailure();

 private:
  friend void stopHandlerFailure() noexcept;
  DispatchCall* outer;
  std::exception_ptr failure;
};

// Inside a catch block of the window procedure: the line, and the failure kept for the
// innermost dispatch call, if any.
void stopHandlerFailure() noexcept;

}  // namespace client
