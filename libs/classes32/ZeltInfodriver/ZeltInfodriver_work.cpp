// Work handed to the object's thread by the application's other threads.
#include "ZeltInfodriver.h"
#include "thread_work.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::runOnThread(std::function<void()> work) { this->work->hand(std::move(work)); }

}  // namespace ZeltInfodriverLibrary
