#include "host_emulator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "control_messages.h"
#include "host_directory.h"
#include "host_messages.h"
#include "installed_libraries.h"
#include "interface_records.h"

namespace host {
namespace {

using namespace hostlink;
using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WindowHandle;
using platform::WParam;

constexpr WParam sendNowFlag = 0x8000;
constexpr const char* deviceWindowClass = "ZeltHostDeviceWindow";
// The extra words of a device window: the emulator, then the device.
constexpr int emulatorWord = 0;
constexpr int deviceWord = static_cast<int>(sizeof(void*));

bool isTraced(MessageId id) {
  return id == platform::message::close || (id >= platform::message::user && messageName(id));
}

}  // namespace

HostEmulator::HostEmulator(std::set<int> devices, Answers answers)
    : devices_(std::move(devices)),
      answers_(answers),
      withholdingCopyDataAnswers_(answers.withholdCopyDataAnswers) {
  // Once per process: the class is kept, several emulators on several threads share it, and a
  // test that later takes the locator away is not overruled by the next emulator.
  [[maybe_unused]] static const bool registered = [] {
    installHostLibraries();
    return platform::registerWindowClass(hostWindowClass, procedure, sizeof(HostEmulator*)) &&
           platform::registerWindowClass(deviceWindowClass, deviceProcedure, 2 * sizeof(void*));
  }();
  window_ = platform::createWindow(hostWindowClass, platform::WindowKind::hiddenTopLevel, this);
  if (!window_) return;
  createDeviceWindows();
  announceHostWindow(window_);
}

// Message-only: a broadcast registration reaches the host once, at its top-level window.
void HostEmulator::createDeviceWindows() {
  if (devices_.size() < 2) return;
  for (auto device = std::next(devices_.begin()); device != devices_.end(); ++device) {
    const auto window =
        platform::createWindow(deviceWindowClass, platform::WindowKind::messageOnly, nullptr);
    if (!window) continue;
    platform::setWindowWord(window, deviceWord, *device);
    platform::setWindowWord(window, emulatorWord, reinterpret_cast<std::intptr_t>(this));
    deviceWindows_[*device] = window;
  }
}

HostEmulator::~HostEmulator() {
  if (!window_) return;
  destroyWindows();
}

void HostEmulator::destroyWindows() {
  withdrawHostWindow(window_);
  for (const auto& [device, window] : deviceWindows_) {
    platform::setWindowWord(window, emulatorWord, 0);
    platform::destroyWindow(window);
  }
  platform::setWindowWord(window_, 0, 0);
  platform::destroyWindow(window_);
}

bool HostEmulator::serves(int device) const { return devices_.count(device) > 0; }

WindowHandle HostEmulator::deviceWindow(int device) const {
  if (!serves(device)) return nullptr;
  const auto found = deviceWindows_.find(device);
  return found == deviceWindows_.end() ? window_ : found->second;
}

void HostEmulator::setAnswers(const Answers& answers) {
  std::lock_guard lock(mutex_);
  answers_ = answers;
  withholdingCopyDataAnswers_.store(answers.withholdCopyDataAnswers, std::memory_order_relaxed);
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
  trace_.add(Direction::sent, id, wParam, lParam);
  return platform::sendMessage(client, id, wParam, lParam);
}

bool HostEmulator::postToClient(WindowHandle client, MessageId id, WParam wParam, LParam lParam) {
  trace_.add(Direction::sent, id, wParam, lParam);
  return platform::postMessage(client, id, wParam, lParam);
}

void HostEmulator::whileDeliveryIsFetched(std::function<void()> action) {
  whileFetched_ = std::move(action);
}

MessageResult PLATFORM_CALLBACK HostEmulator::procedure(WindowHandle window, MessageId id,
                                                        WParam wParam, LParam lParam) {
  if (id == platform::message::nonClientCreate) {
    platform::setWindowWord(window, 0,
                            reinterpret_cast<std::intptr_t>(platform::creationParameter(lParam)));
  }
  auto* self = reinterpret_cast<HostEmulator*>(platform::windowWord(window, 0));
  if (!self) return platform::defaultWindowProcedure(window, id, wParam, lParam);
  const auto lowest = self->devices_.empty() ? 0 : *self->devices_.begin();
  const auto addressed = std::exchange(self->addressedDevice_, lowest);
  const auto result = self->received(window, id, wParam, lParam);
  self->addressedDevice_ = addressed;
  return result;
}

MessageResult PLATFORM_CALLBACK HostEmulator::deviceProcedure(WindowHandle window, MessageId id,
                                                              WParam wParam, LParam lParam) {
  auto* self = reinterpret_cast<HostEmulator*>(platform::windowWord(window, emulatorWord));
  if (!self) return platform::defaultWindowProcedure(window, id, wParam, lParam);
  // A host asked to close closes whole, whichever of its windows was asked.
  if (id == platform::message::close && self->answers().closeWhenAsked) {
    self->trace_.add(Direction::received, id, wParam, lParam);
    self->destroyWindows();
    return 0;
  }
  const auto addressed = std::exchange(self->addressedDevice_,
                                       static_cast<int>(platform::windowWord(window, deviceWord)));
  const auto result = self->received(window, id, wParam, lParam);
  self->addressedDevice_ = addressed;
  return result;
}

MessageResult HostEmulator::received(WindowHandle window, MessageId id, WParam wParam,
                                     LParam lParam) {
  if (isTraced(id)) trace_.add(Direction::received, id, wParam, lParam);
  if (const auto result = handle(id, wParam, lParam)) return *result;
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

// Each answer is read as the message that needs it comes: most messages, a client's slot values
// among them, need none, and the copy under the lock would cost each of them.
std::optional<MessageResult> HostEmulator::handle(MessageId id, WParam wParam, LParam lParam) {
  switch (id) {
    case hostServesDevice:
      return answerLocator(wParam);
    case IDRV_REGISTER_WM:
      return registerClient(wParam, lParam, RegistrationStyle::wm);
    case IDRV_REGISTER_VEK:
      return registerClient(wParam, lParam, RegistrationStyle::vek);
    case IDRV_UNREGISTER:
      return unregisterClient(lParam);
    case IDRV_GET_MAX_DEVICES:
      return answers().maxDevices;
    case IDRV_GET_MAX_INDEXES:
      return answers().maxIndexes;
    case IDRV_GET_MAX_SOURCES:
      return answers().maxSources;
    case IDRV_GET_MAX_DATABASES:
      return answers().maxDatabases;
    case IDRV_GET_REDUNDANCY:
      return answers().redundancy;
    case IDRV_SET_REDUNDANCY_MASTER:
      return answers().redundancyMaster;
    case platform::message::copyData:
      return copyDataFrom(reinterpret_cast<WindowHandle>(wParam),
                          reinterpret_cast<const platform::CopyDataRecord*>(lParam));
    case platform::message::close:
      // Left to the default procedure, which closes the window, only when asked to.
      return answers().closeWhenAsked ? std::nullopt : std::optional<MessageResult>(0);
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
    unindexRegistration(static_cast<int>(device));
    const Registration registration{client, style};
    registrations_[static_cast<int>(device)] = registration;
    indexRegistration(static_cast<int>(device), registration);
  }
  if (answers().announceWindowOnRegister) {
    sendToClient(client, IDRV_SET_HOST_WINDOW,
                 reinterpret_cast<WParam>(deviceWindow(static_cast<int>(device))), 0);
  }
  return 1;
}

// The answer is the device's window.
MessageResult HostEmulator::answerLocator(WParam device) {
  const auto window = deviceWindow(static_cast<int>(device));
  if (!window) return 0;
  if (answers().vanishWhenLocated) destroyWindows();
  return reinterpret_cast<MessageResult>(window);
}

MessageResult HostEmulator::unregisterClient(LParam device) {
  std::lock_guard lock(mutex_);
  unindexRegistration(static_cast<int>(device));
  registrations_.erase(static_cast<int>(device));
  return 1;
}

void HostEmulator::indexRegistration(int device, const Registration& registration) {
  const auto number = windowNumber(registration.clientWindow);
  auto& devices = devicesByWindow_[number];
  devices.insert(device);
  if (lowestDeviceByWindow_.size() <= number) lowestDeviceByWindow_.resize(number + 1);
  lowestDeviceByWindow_[number] = *devices.begin();
}

void HostEmulator::unindexRegistration(int device) {
  const auto found = registrations_.find(device);
  if (found == registrations_.end()) return;
  const auto number = windowNumber(found->second.clientWindow);
  const auto window = devicesByWindow_.find(number);
  if (window == devicesByWindow_.end()) return;
  window->second.erase(device);
  if (window->second.empty()) {
    devicesByWindow_.erase(window);
    lowestDeviceByWindow_[number].reset();
  } else {
    lowestDeviceByWindow_[number] = *window->second.begin();
  }
}

// Registrations change only in the host window's procedure, so only on this thread: the index
// is read without the lock, which the changes take for the readers of registrations_ elsewhere.
std::optional<int> HostEmulator::registeredDevice(WindowHandle client) const {
  const auto number = windowNumber(client);
  return number < lowestDeviceByWindow_.size() ? lowestDeviceByWindow_[number] : std::nullopt;
}

int HostEmulator::deviceOf(WindowHandle sender) const {
  return registeredDevice(sender).value_or(addressedDevice_);
}

InterfaceAnswer HostEmulator::deliverThroughInterface(WindowHandle client, MessageId id, int wParam,
                                                      const std::string& text) {
  // Delivery ids run from 1 to INT32_MAX and start again, so a long-running host never
  // overflows; an id is erased once answered, long before it comes round.
  lastDelivery_ = lastDelivery_ % static_cast<std::uint32_t>(INT32_MAX) + 1;
  const auto delivery = static_cast<std::int32_t>(lastDelivery_);
  // Marks run from 1: 0 would ask for an unmarked answer.
  const auto mark = static_cast<std::int32_t>((lastDelivery_ - 1) % interface::largestMark) + 1;
  deliveries_[delivery] = Delivery{id, wParam, text, mark};
  trace_.add({Direction::sent, id, static_cast<WParam>(wParam), 0, text});
  // The client fetches it from its own device's host window, the one it is connected to.
  const auto answer = platform::sendMessage(
      client, IDRV_VEK_DELIVERY,
      reinterpret_cast<WParam>(deviceWindow(
          registeredDevice(client).value_or(devices_.empty() ? 0 : *devices_.begin()))),
      delivery);
  deliveries_.erase(delivery);
  return {answer, mark, interface::resultOfMarkedAnswer(mark, answer)};
}

MessageResult HostEmulator::sendThroughInterface(WindowHandle client, MessageId id, int wParam,
                                                 const std::string& text) {
  const auto delivered = deliverThroughInterface(client, id, wParam, text);
  return delivered.result.value_or(delivered.answer);
}

MessageResult HostEmulator::copyDataFrom(WindowHandle sender,
                                         const platform::CopyDataRecord* record) {
  if (!record) return 0;
  switch (record->data) {
    case interface::sendTag:
      return interfaceSendFrom(sender, record);
    case interface::fetchTag:
      return deliveryFetchedBy(sender, record);
    default:
      return protocolCopyDataFrom(sender, *record);
  }
}

// A record that does not hold together is refused before anything of it is used. The handler
// sees a buffer of the length the library was given, the carried text and zeros after it.
MessageResult HostEmulator::interfaceSendFrom(WindowHandle sender,
                                              const platform::CopyDataRecord* record) {
  const auto request = interface::decode(record, interface::sendTag);
  if (!request) return 0;
  const auto& header = request->header;
  const auto id = static_cast<MessageId>(header.message);
  trace_.add(Direction::received, id, static_cast<WParam>(header.wParam), 0,
             interface::textOf(*request));
  char text[interface::maximumLength];
  const auto length = static_cast<std::size_t>(header.length);
  std::memcpy(text, request->text, request->size);
  std::memset(text + request->size, 0, length - request->size);
  const auto result = textMessage(deviceOf(sender), id, header.wParam, text, length);
  interface::OutgoingRecord answer;
  interface::encode(
      interface::Header{header.message, header.wParam, static_cast<std::int32_t>(result),
                        header.length, header.exchange},
      text, interface::carriedSize(text, length), answer);
  interface::sendRecord(sender, window_, interface::answerTag, answer);
  return result;
}

MessageResult HostEmulator::deliveryFetchedBy(WindowHandle sender,
                                              const platform::CopyDataRecord* record) {
  const auto request = interface::decode(record, interface::fetchTag);
  if (!request) return 0;
  const auto found = deliveries_.find(request->header.value);
  if (found == deliveries_.end()) return 0;
  if (whileFetched_) whileFetched_();
  const auto& delivery = found->second;
  const auto size = delivery.text.size() + 1;
  interface::OutgoingRecord answer;
  interface::encode(
      interface::Header{static_cast<std::int32_t>(delivery.id), delivery.wParam, delivery.mark,
                        static_cast<std::int32_t>(size), request->header.exchange},
      delivery.text.c_str(), size, answer);
  interface::sendRecord(sender, window_, interface::deliveryTag, answer);
  return 1;
}

MessageResult HostEmulator::textMessage(int device, MessageId id, int wParam, char* buffer,
                                        std::size_t size) {
  const std::string_view text(buffer, size == 0 ? 0 : strnlen(buffer, size));
  if (setsSlot(id)) return storeSlot(device, id, wParam, text);
  switch (id) {
    case IDRV_GET_SLOT:
      slots_.read(device, wParam, buffer, size,
                  static_cast<std::size_t>(std::max<MessageResult>(answers().slotReadLength, 0)));
      return 1;
    default:
      return 1;
  }
}

bool HostEmulator::setsSlot(MessageId id) {
  return id == IDRV_SET_SLOT || id == IDRV_SET_SLOT_ONLY;
}

MessageResult HostEmulator::storeSlot(int device, MessageId id, int wParam, std::string_view text) {
  const auto index =
      id == IDRV_SET_SLOT ? static_cast<int>(static_cast<WParam>(wParam) & ~sendNowFlag) : wParam;
  slots_.set(device, index, text);
  return 1;
}

}  // namespace host
