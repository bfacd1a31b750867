#include "own_delivery_answer.h"

#include "host_libraries.h"
#include "interface_exports.h"
#include "posix/stand_in.h"

namespace console::testing {
namespace {

OwnAnswer ownAnswer = nullptr;

platform::MessageResult PLATFORM_CALLBACK answeredOnItsOwn(platform::WindowHandle window,
                                                           platform::WParam wParam,
                                                           platform::LParam lParam) {
  return ownAnswer(zeltInterfaceReceive(window, wParam, lParam));
}

}  // namespace

// The stand-in cannot replace a window's procedure, so the same answer is put in one step
// further in, where the window's procedure gets the receive operation's result: in the
// interface library this process finds. The host sees what it would see on Windows.
void answerDeliveriesOnItsOwn(OwnAnswer answer) {
  ownAnswer = answer;
  platform::posix::registerModule(
      hostlink::interfaceLibraryName,
      platform::posix::ModuleExports{
          {},
          {{hostlink::interfaceReceiveOrdinal, reinterpret_cast<void*>(&answeredOnItsOwn)},
           {hostlink::interfaceSendOrdinal, reinterpret_cast<void*>(&zeltInterfaceSend)}}});
}

}  // namespace console::testing
