// Work handed to the object's thread by the application's other threads.
#include "ZeltInfodriver.h"
#include "diagnostic.h"
#include "thread_work.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::runOnThread(std::function<void()> work) {
  if (!this->work->hand(std::move(work))) client::diagnose("Refused runOnThread after Dispose");
}

}  // namespace ZeltInfodriverLibrary
