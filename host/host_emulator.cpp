#include "host_emulator.h"

#include "control_messages.h"
#include "host_directory.h"
#include "host_messages.h"
#include "installed_libraries.h"

namespace host {
namespace {

using namespace hostlink;
using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WindowHandle;
using platform::WParam;

bool isTraced(MessageId id) {
  return id == platform::message::close || (id >= platform::message::user && messageName(id));
}

}  // namespace

HostEmulator::HostEmulator(std::set<int> devices, Answers answers)
    : devices_(std::move(devices)), answers_(answers) {
  // Once per process: the class is kept, several emulators on several threads share it, and a
  // test that later takes the locator away is not overruled by the next emulator.
  [[maybe_unused]] static const bool registered = [] {
    useLocator(LocatorVariant::present);
    return platform::registerWindowClass(hostWindowClass, procedure, sizeof(HostEmulator*));
  }();
  window_ = platform::createWindow(hostWindowClass, platform::WindowKind::hiddenTopLevel, this);
  if (window_) announceHostWindow(window_);
}

HostEmulator::~HostEmulator() {
  if (!window_) return;
  withdrawHostWindow(window_);
  platform::setWindowWord(window_, 0, 0);
  platform::destroyWindow(window_);
}

bool HostEmulator::serves(int device) const { return devices_.count(device) > 0; }

void HostEmulator::setAnswers(const Answers& answers) {
  std::lock_guard lock(mutex_);
  answers_ = answers;
}

Answers HostEmulator::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

std::optional<Registration> HostEmulator::registration(int device) const {
  std::lock_guard lock(mutex_);
  const auto found = registrations_.find(device);
  if (found == registrations_.end()) return std::nullopt;
  return found->second;
}

MessageResult HostEmulator::sendToClient(WindowHandle client, MessageId id, WParam wParam,
                                         LParam lParam) {
  trace_.add({Direction::sent, id, wParam, lParam, {}});
  return platform::sendMessage(client, id, wParam, lParam);
}

MessageResult PLATFORM_CALLBACK HostEmulator::procedure(WindowHandle window, MessageId id,
                                                        WParam wParam, LParam lParam) {
  if (id == platform::message::nonClientCreate) {
    platform::setWindowWord(window, 0,
                            reinterpret_cast<std::intptr_t>(platform::creationParameter(lParam)));
  }
  auto* self = reinterpret_cast<HostEmulator*>(platform::windowWord(window, 0));
  if (self) {
    if (isTraced(id)) self->trace_.add({Direction::received, id, wParam, lParam, {}});
    if (const auto result = self->handle(id, wParam, lParam)) return *result;
  }
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

std::optional<MessageResult> HostEmulator::handle(MessageId id, WParam wParam, LParam lParam) {
  const auto current = answers();
  switch (id) {
    case hostServesDevice:
      return serves(static_cast<int>(wParam)) ? 1 : 0;
    case IDRV_REGISTER_WM:
      return registerClient(wParam, lParam, RegistrationStyle::wm);
    case IDRV_REGISTER_VEK:
      return registerClient(wParam, lParam, RegistrationStyle::vek);
    case IDRV_UNREGISTER:
      return unregisterClient(lParam);
    case IDRV_GET_MAX_DEVICES:
      return current.maxDevices;
    case IDRV_GET_MAX_INDEXES:
      return current.maxIndexes;
    case IDRV_GET_MAX_SOURCES:
      return current.maxSources;
    case IDRV_GET_MAX_DATABASES:
      return current.maxDatabases;
    case IDRV_GET_REDUNDANCY:
      return current.redundancy;
    case platform::message::close:
      // Left to the default procedure, which closes the window, only when asked to.
      return current.closeWhenAsked ? std::nullopt : std::optional<MessageResult>(0);
    default:
      return std::nullopt;
  }
}

MessageResult HostEmulator::registerClient(WParam clientWindow, LParam device,
                                           RegistrationStyle style) {
  // A registration that was broadcast reaches every host; only the device's own takes it.
  if (!serves(static_cast<int>(device))) return 0;
  const auto client = reinterpret_cast<WindowHandle>(clientWindow & 0xFFFF);
  {
    std::lock_guard lock(mutex_);
    registrations_[static_cast<int>(device)] = Registration{client, style};
  }
  if (answers().announceWindowOnRegister) {
    sendToClient(client, IDRV_SET_HOST_WINDOW, reinterpret_cast<WParam>(window_), 0);
  }
  return 1;
}

MessageResult HostEmulator::unregisterClient(LParam device) {
  std::lock_guard lock(mutex_);
  registrations_.erase(static_cast<int>(device));
  return 1;
}

}  // namespace host
