// A stand-in for the host process that owns infodrivers: one hidden top-level window that
// answers what an infodriver client asks, keeps who registered, and records every protocol
// message in its trace. It runs on the thread that constructs it, which must dispatch messages.
//
// Each device has a host window of its own, as each device's host has in the field: the
// interface library's sends name only the host window, so that window is what tells whose text
// arrives. The top-level window is the lowest device's; every other device served gets a
// message-only window, which answers exactly as the top-level one does, for its device.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform.h"
#include "slot_store.h"
#include "trace.h"

namespace host {

// What the host answers. A limit of 0 stands for a host that gives none.
struct Answers {
  platform::MessageResult maxDevices = 0;
  platform::MessageResult maxIndexes = 0;
  platform::MessageResult maxSources = 0;
  platform::MessageResult maxDatabases = 0;
  platform::MessageResult redundancy = 1;
  // Tell a registering client the host's window (IDRV_SET_HOST_WINDOW) before answering.
  bool announceWindowOnRegister = false;
  // Close the host window when a client posts WM_CLOSE; otherwise the request is only traced.
  bool closeWhenAsked = false;
  // What IDRV_SET_REDUNDANCY_MASTER answers.
  platform::MessageResult redundancyMaster = 1;
  // Answer a slot read with this many characters (the value, then '#'), filling the reader's
  // buffer without a NUL when it is that long; 0 answers the value as a terminated text.
  platform::MessageResult slotReadLength = 0;
  // Leave copy-data messages unanswered, as a host that fails to reply does.
  bool withholdCopyDataAnswers = false;
  // Close the host window right after the locator has found it, as a host that ends just then.
  bool vanishWhenLocated = false;
};

// What a client's IDRV_COPYDATA_REPLY carried: the low 16 bits of its result and, in the text
// form, its block up to the first NUL.
struct CopyDataAnswer {
  platform::MessageResult result = 0;
  std::string text;
  bool operator==(const CopyDataAnswer&) const = default;
};

// What came back from a delivery through the interface library: the client window's answer to
// IDRV_VEK_DELIVERY and the mark the host gave the delivery; when the answer is the library's
// own to that delivery, the result the window's procedure gave the message inside (its low 16
// bits).
struct InterfaceAnswer {
  platform::MessageResult answer = 0;
  std::int32_t mark = 0;
  std::optional<platform::MessageResult> result;
};

enum class RegistrationStyle { wm, vek };

struct Registration {
  platform::WindowHandle clientWindow = nullptr;  // as registered: its low 16 bits
  RegistrationStyle style = RegistrationStyle::wm;
  bool operator==(const Registration&) const = default;
};

class HostEmulator {
 public:
  explicit HostEmulator(std::set<int> devices, Answers answers = {});
  ~HostEmulator();
  HostEmulator(const HostEmulator&) = delete;
  HostEmulator& operator=(const HostEmulator&) = delete;

  // Null when the window could not be made.
  platform::WindowHandle window() const { return window_; }
  // The host window of a device served, which the locator names for it; null for another.
  platform::WindowHandle deviceWindow(int device) const;
  bool serves(int device) const;
  const std::set<int>& devices() const { return devices_; }

  // Safe from any thread.
  void setAnswers(const Answers& answers);
  Answers answers() const;
  std::optional<Registration> registration(int device) const;
  const Trace& trace() const { return trace_; }
  Trace& trace() { return trace_; }

  // On the host's thread: a message to a client window, recorded as sent.
  platform::MessageResult sendToClient(platform::WindowHandle client, platform::MessageId id,
                                       platform::WParam wParam, platform::LParam lParam);
  // On the host's thread: a message posted to a client window, recorded as sent; whether the
  // post went out.
  bool postToClient(platform::WindowHandle client, platform::MessageId id, platform::WParam wParam,
                    platform::LParam lParam);
  // On the host's thread: runs each time a client fetches a delivery, before the host answers,
  // while the client waits for the answer; nothing again once given an empty function.
  void whileDeliveryIsFetched(std::function<void()> action);
  // On the host's thread: a message with a text through the interface library, which the
  // client's window hands to its receive operation.
  InterfaceAnswer deliverThroughInterface(platform::WindowHandle client, platform::MessageId id,
                                          int wParam, const std::string& text);
  // The same; the window's result when the answer was the library's, else the answer as it
  // came (0 when none came).
  platform::MessageResult sendThroughInterface(platform::WindowHandle client,
                                               platform::MessageId id, int wParam,
                                               const std::string& text);

  // On the host's thread: a message to a client wrapped in copy-data, in the text form (the text
  // in a 512-byte block) or in the value form (the value as eight hexadecimal digits). Only the
  // low 16 bits of wParam travel. The client's answer, nothing when none came.
  std::optional<CopyDataAnswer> sendByCopyData(platform::WindowHandle client,
                                               platform::MessageId id, platform::WParam wParam,
                                               const std::string& text);
  std::optional<CopyDataAnswer> sendValueByCopyData(platform::WindowHandle client,
                                                    platform::MessageId id, platform::WParam wParam,
                                                    std::uint32_t value);
  // On the host's thread: any record at all, as a faulty or hostile sender makes one: the data
  // word, the size it claims and the bytes it points at (which may be fewer, or none).
  std::optional<CopyDataAnswer> sendCopyDataRecord(platform::WindowHandle client,
                                                   std::uintptr_t data, std::uint32_t size,
                                                   const void* bytes);

  // The slot values clients have published, per device; what a slot read answers.
  SlotStore& slots() { return slots_; }
  const SlotStore& slots() const { return slots_; }

 private:
  static platform::MessageResult PLATFORM_CALLBACK procedure(platform::WindowHandle window,
                                                             platform::MessageId id,
                                                             platform::WParam wParam,
                                                             platform::LParam lParam);
  // The procedure of the other devices' windows: what arrives there is that device's.
  static platform::MessageResult PLATFORM_CALLBACK deviceProcedure(platform::WindowHandle window,
                                                                   platform::MessageId id,
                                                                   platform::WParam wParam,
                                                                   platform::LParam lParam);
  platform::MessageResult received(platform::WindowHandle window, platform::MessageId id,
                                   platform::WParam wParam, platform::LParam lParam);
  void createDeviceWindows();
  // Every window of the host, which go together: when it closes, vanishes or ends.
  void destroyWindows();
  std::optional<platform::MessageResult> handle(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam);
  platform::MessageResult registerClient(platform::WParam clientWindow, platform::LParam device,
                                         RegistrationStyle style);
  platform::MessageResult unregisterClient(platform::LParam device);
  // Under mutex_: keeps the indexes that deviceOf reads in step with registrations_.
  void indexRegistration(int device, const Registration& registration);
  void unindexRegistration(int device);
  platform::MessageResult answerLocator(platform::WParam device);
  platform::MessageResult copyDataFrom(platform::WindowHandle sender,
                                       const platform::CopyDataRecord* record);
  // A message of the protocol in a copy-data record, or a client's answer to one of ours.
  platform::MessageResult protocolCopyDataFrom(platform::WindowHandle sender,
                                               const platform::CopyDataRecord& record);
  platform::MessageResult slotFromCopyData(platform::WindowHandle sender, platform::MessageId id,
                                           platform::WParam wParam,
                                           const platform::CopyDataRecord& record);
  platform::MessageResult answerCopyData(platform::WindowHandle sender,
                                         platform::MessageResult result, void* block,
                                         std::uint32_t size, std::string_view text);
  platform::MessageResult interfaceSendFrom(platform::WindowHandle sender,
                                            const platform::CopyDataRecord* record);
  platform::MessageResult deliveryFetchedBy(platform::WindowHandle sender,
                                            const platform::CopyDataRecord* record);
  // The device whose client sent a message: the one registered with the sending window, else
  // the device of the host window it came to.
  int deviceOf(platform::WindowHandle sender) const;
  // On the host's thread only.
  std::optional<int> registeredDevice(platform::WindowHandle client) const;
  // A message that came with a text from a client of the device; the buffer may receive the
  // answer text.
  platform::MessageResult textMessage(int device, platform::MessageId id, int wParam, char* buffer,
                                      std::size_t size);
  // IDRV_SET_SLOT and IDRV_SET_SLOT_ONLY, which only read their text; false for any other.
  static bool setsSlot(platform::MessageId id);
  // Stores the value that one of those carries; the result is the host's answer.
  platform::MessageResult storeSlot(int device, platform::MessageId id, int wParam,
                                    std::string_view text);

  struct Delivery {
    platform::MessageId id = 0;
    int wParam = 0;
    std::string text;
    std::int32_t mark = 0;
  };

  const std::set<int> devices_;
  Trace trace_;
  mutable std::mutex mutex_;
  Answers answers_;
  // answers_.withholdCopyDataAnswers, read without the lock by every copy-data message.
  std::atomic<bool> withholdingCopyDataAnswers_;
  std::map<int, Registration> registrations_;
  // The devices registered with each window number, lowest first, and the lowest alone, which
  // deviceOf reads for every message without walking the registrations: a window number has 16
  // bits, so a vector as long as the highest registered one finds it with no hash nor division.
  // Written under mutex_, on the host's thread only, and read there only.
  std::unordered_map<platform::WParam, std::set<int>> devicesByWindow_;
  std::vector<std::optional<int>> lowestDeviceByWindow_;
  SlotStore slots_;
  std::map<std::int32_t, Delivery> deliveries_;  // on the host's thread only
  std::uint32_t lastDelivery_ = 0;
  std::function<void()> whileFetched_;  // on the host's thread only
  // The answer the host's innermost copy-data send waits for; on the host's thread only.
  std::optional<CopyDataAnswer>* awaitedAnswer_ = nullptr;
  platform::WindowHandle window_ = nullptr;
  // The windows of the devices after the lowest; fixed once constructed.
  std::map<int, platform::WindowHandle> deviceWindows_;
  // The device whose window is handling a message now; on the host's thread only.
  int addressedDevice_ = 0;
};

}  // namespace host
