#include "handler_failure.h"

#include <cstdio>
#include <utility>

#include "diagnostic.h"

namespace client {
namespace {

// A pointer only, into the dispatch calls' own frames: nothing the thread must destroy when it
// ends.
thread_local DispatchCall* innermostCall = nullptr;

void describe(const std::exception_ptr& failure, char* text, std::size_t size) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    std::snprintf(text, size, "%s", error.what());
  } catch (...) {
    std::snprintf(text, size, "an exception of no standard type");
  }
}

}  // namespace

DispatchCall::DispatchCall() : outer(innermostCall) { innermostCall = this; }

DispatchCall::~DispatchCall() { innermostCall = outer; }

void DispatchCall::rethrowFailure() {
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

void stopHandlerFailure() noexcept {
  try {
    const auto failure = std::current_exception();
    char what[200];
    describe(failure, what, sizeof what);
    auto* call = innermostCall;
    char line[300];
    std::snprintf(line, sizeof line, "An event handler failed: %s; %s", what,
                  !call            ? "no dispatch call of the library runs to rethrow it"
                  : call->failed() ? "a failure before it waits to be rethrown"
                                   : "rethrown by the dispatch call");
    diagnose(line);
    if (call && !call->failed()) call->failure = failure;
  } catch (...) {
    // Out of memory for the line: the failure still ends here, and nothing crosses the system.
  }
}

}  // namespace client
