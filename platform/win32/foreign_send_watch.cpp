// The system calls a thread's WH_CALLWNDPROC hook just before the procedure of every message
// sent to the thread, and tells it whether the thread sent the message itself: what lets a
// watch note the messages of other threads and processes as they arrive.
#include <windows.h>

#include "common/message_origin.h"
#include "platform.h"

namespace platform {
namespace {

thread_local HHOOK hook = nullptr;

LRESULT CALLBACK noteSentMessage(int code, WPARAM sentByThisThread, LPARAM lParam) {
  if (code == HC_ACTION && !sentByThisThread) {
    const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    origin::noteForeignSend(
        {reinterpret_cast<WindowHandle>(sent.hwnd), sent.message, sent.wParam, sent.lParam});
  }
  return CallNextHookEx(nullptr, code, sentByThisThread, lParam);
}

}  // namespace

ForeignSendWatch::ForeignSendWatch() {
  if (origin::changeWatches(1) == 1) {
    hook = SetWindowsHookExA(WH_CALLWNDPROC, noteSentMessage, nullptr, GetCurrentThreadId());
  }
}

ForeignSendWatch::~ForeignSendWatch() {
  if (origin::changeWatches(-1) == 0 && hook) {
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    origin::endForeignNotes();
  }
}

}  // namespace platform
