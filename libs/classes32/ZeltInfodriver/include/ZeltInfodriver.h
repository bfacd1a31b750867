// ZeltInfodriver: the library's whole interface. An application acts as the infodriver of one
// device number through one ZeltInfodriver object: it connects to the host process that owns
// the device, publishes and reads slot values, sends client messages, takes part in
// redundancy, and learns through five events what the host delivers.
//
// Results. The bool results of connect, disconnect, setSlotOnly, setSlot, updateSlot,
// sendSlotRange and slot are true when the operation was refused, failed or did nothing, and
// false when it was carried out; isConnected is true when connected; counters is true when a
// count changed since its last call. A refusal writes one line to the debugger output channel,
// or to the application's sink (setDiagnosticSink).
//
// Texts. Unicode texts are UTF-16 (std::u16string). Texts given to the library become 8-bit
// text in the calling thread's ANSI code page, a character that code page lacks becoming its
// default character ('?'); a text that cannot be converted raises std::invalid_argument, one
// too long for a 32-bit size std::out_of_range, and nothing reaches the host. Texts of events
// come from the system's ANSI code page, up to the first NUL.
//
// Threads. The thread that constructs the object is its thread: call every operation there,
// and let that thread dispatch window messages, or nothing from the host arrives. Events are
// raised on that thread, from its message dispatch or from inside connect, disconnect,
// setRedundancyState and setDriverState. Handlers may be added and removed from any thread; a
// handler added or removed while an event is being raised counts from the next raise on.
#pragma once

// Said at once, rather than as the first C++17 name an older standard lacks.
#if __cplusplus < 201703L
#error "ZeltInfodriver.h needs C++17 or later: compile with -std=c++17 (or gnu++17)"
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZeltInfodriverDelegate.h"
#include "ZeltInfodriverExport.h"
#include "ZeltInfodriverVersion.h"

class ccInfodriver;
namespace cc {
enum class redundancyState : std::int32_t;
}

namespace ZeltInfodriverLibrary {

class unmanagedCallbacks;
class ThreadWork;

// The numbers are the host protocol's, on both sides of the library.
enum class eIpcType : std::int32_t { none = 0, wm = 1, vek = 2 };
enum class eRedundancyState : std::int32_t { unknown = 0, rx = 1, tx = 2 };
// Offered to applications for their own configuration; no operation takes it.
enum class eRedundancyMode : std::int32_t {
  singleControllerCapable = 1,
  multipleControllerCapable = 2
};
enum class eDriverState : std::int32_t { ok = 1, fail = 2 };

class ZELTINFODRIVER_EXPORT ZeltInfodriver {
 public:
  using ConnectedDelegate = Delegate<void(std::uint32_t device)>;
  using DisconnectedDelegate = Delegate<void(std::uint32_t device)>;
  using SlotRequestDelegate =
      Delegate<void(std::uint32_t device, std::uint32_t index, const std::u16string& value)>;
  using ClientMessageDelegate =
      Delegate<void(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                    const std::u16string& handle, const std::u16string& reference)>;
  using RedundancyStateDelegate = Delegate<void(std::uint32_t device, eRedundancyState state)>;
  // What the callback bridge calls, with the native texts and enumeration.
  using SlotRequestDelegateUnmanaged =
      Delegate<void(std::uint32_t device, std::uint32_t index, const char* value)>;
  using ClientMessageDelegateUnmanaged =
      Delegate<void(std::uint32_t ws, std::uint32_t device, const char* message, const char* handle,
                    const char* reference)>;
  using RedundancyStateDelegateUnmanaged =
      Delegate<void(std::uint32_t device, cc::redundancyState state)>;

  // Makes the native client and its hidden message window on the calling thread; connects to
  // nothing. Without a window (a message box says so) the object receives nothing.
  ZeltInfodriver();
  // Runs the disposal unless Dispose() has.
  virtual ~ZeltInfodriver();
  ZeltInfodriver(const ZeltInfodriver&) = delete;
  ZeltInfodriver& operator=(const ZeltInfodriver&) = delete;

  // Always 1: the protocol's number, whatever the release.
  std::int32_t version();
  // The release of the library the program runs with, "major.minor.patch"; the header it was
  // built with has ZELTINFODRIVER_VERSION_STRING and the three numbers.
  static const char* libraryVersion();
  // Finds the host of the device and registers with it in the given style (the interface
  // library by default). Disconnects from a previous host first. Raises ConnectedEvent, then
  // RedundancyStateEvent, before it returns false; true, and no event, when no host was found.
  bool connect(std::uint32_t device, eIpcType ipc, std::int32_t ipcOptions);
  bool connect(std::uint32_t device, eIpcType ipc);
  bool connect(std::uint32_t device);
  // Unregisters from a live host, raising DisconnectedEvent, and gives false; true without one.
  bool disconnect();
  bool isConnected();

  // Publishes a slot value (at most 255 characters, index 1 to maxIndexes). sendNow asks the
  // host to pass it on at once. A value that no live host took is counted but gives true.
  bool setSlotOnly(std::uint32_t index, const std::u16string& value);
  bool setSlot(std::uint32_t index, const std::u16string& value);
  bool setSlot(std::uint32_t index, const std::u16string& value, bool sendNow);
  // Publishes only when the host holds another value; `updated` says whether it did, and is
  // false after a refused index.
  bool updateSlot(std::uint32_t index, const std::u16string& value, bool& updated);
  // Asks the host to send the slots from start to end.
  bool sendSlotRange(std::uint32_t start, std::uint32_t end);
  // Reads back the value the host holds; `value` is always assigned, empty after a refusal and
  // when no live host answered (true then).
  bool slot(std::uint32_t index, std::u16string& value);

  // Sends a client message to a workstation's client, identified by its handle.
  void clientMessage(std::uint32_t workstation, std::uint32_t device, const std::u16string& message,
                     const std::u16string& client, const std::u16string& reference);

  // Redundancy: become rx or tx, telling the host on every call (for tx, force asks it to take
  // over whatever the other side is); raises RedundancyStateEvent for rx and tx. A number
  // outside the enumeration reaches the client unchanged, which then does nothing.
  void setRedundancyState(eRedundancyState state, bool force);
  // The driver's health, which the host's health queries and tx requests depend on; may raise
  // RedundancyStateEvent.
  void setDriverState(eDriverState state, bool doNow, bool force);
  eRedundancyState redundancyState();
  std::int32_t setRedundancyMaster(std::uint32_t device);
  // When true, disposal asks the host window to close.
  void setCloseHostOnExit(bool close);
  // How long each send to the host may wait for the host's answer. Zero, the default, waits as
  // long as the host takes. A host that does not answer in time is taken for gone: the call
  // fails as with no host (true, or nothing from a query), a diagnostic line names the message,
  // isConnected() is false from then on and nothing more is sent to it until a connect finds a
  // host again; no event is raised. Negative counts as zero. On the object's thread.
  void setHostTimeout(std::chrono::milliseconds timeout);

  // Messages sent and received; true when either changed since the last call. Both are
  // always assigned.
  bool counters(std::uint32_t& tx, std::uint32_t& rx);
  void resetCounters();
  void sendBufferedRevertives();

  // The host's limits, asked of the host on each call (defaults when it gives none or there is
  // no host); what the checks use is what connect read.
  std::uint32_t maxDevices();
  std::uint32_t maxSources();
  std::uint32_t maxIndexes();
  std::uint32_t maxDatabases();

  // Deletes the native client (no event from here on; WM_CLOSE to the host when asked for;
  // unregisters from a live host), then the callback bridge. Once; a second call does nothing.
  // May be called from one of the object's own event handlers: no handler or event follows.
  // Every operation afterwards is refused with a diagnostic line and reaches no host: true
  // where the result is a bool that reports failure, false, 0 or unknown otherwise.
  void Dispose();

  // The protocol trace, for every object of the process: one line per message to or from a
  // host, by name, with its parameters and the text it carries, e.g.
  //   ccInfodriver: sent IDRV_SET_SLOT wParam=0x5 lParam=0 text="on"
  // Off until switched on; the lines go to the debugger output channel unless a sink is
  // installed (an empty one removes it). The sink is called on the thread of the object whose
  // message it is. While off, tracing costs one check per message.
  using ProtocolTraceSink = std::function<void(const std::string& line)>;
  static void setProtocolTrace(bool on);
  static void setProtocolTraceSink(ProtocolTraceSink sink);

  // Where every diagnostic line of the process's objects goes: each refusal
  // ("ccInfodriver: Index Number of out range (> MAX_SLOTS)"), the host window that connect
  // found, and the protocol trace's lines while that has no sink of its own. Without a sink
  // they go to the debugger output channel (OutputDebugStringA on Windows, stderr on Linux);
  // with one, only to it, each line whole and without its line end, on the thread that wrote
  // it. An empty sink removes it.
  using DiagnosticSink = std::function<void(const std::string& line)>;
  static void setDiagnosticSink(DiagnosticSink sink);

  // The calling thread's message dispatch, for applications without a message loop of their
  // own (on Windows any GetMessage/DispatchMessage loop serves as well). dispatchMessagesUntil
  // dispatches until the condition holds, checked before the first wait and after each
  // message, or until the timeout passes, sleeping while there is nothing to do, and returns
  // the condition's last value; dispatchPendingMessages dispatches what is waiting and returns.
  // An exception that an event handler throws meanwhile stops at the window procedure (it
  // cannot cross Windows' own frames) with a diagnostic line, and the first one comes out of
  // these calls; under a message loop of the application's own it ends there, with its line.
  static bool dispatchMessagesUntil(const std::function<bool()>& condition,
                                    std::chrono::milliseconds timeout);
  static void dispatchPendingMessages();

  // Hands work to the object's thread, from any thread: the callable runs there, from that
  // thread's message dispatch, after the work handed before it, and the dispatch wakes for it:
  // dispatchMessagesUntil looks at its condition again once the work has run, however long its
  // timeout. An empty callable only wakes the dispatch, so that a condition that another thread
  // has made true is seen at once. An exception the work throws is an event handler's: a
  // diagnostic line, and the library's dispatch call rethrows it. Work still waiting at
  // Dispose() is dropped, and work handed afterwards refused with a diagnostic line.
  void runOnThread(std::function<void()> work);

  // Events: each handler is called in the order of addition, once per addition; removal
  // takes out the last equal handler; an empty delegate changes nothing.
  void add_ConnectedEvent(ConnectedDelegate handler);
  void remove_ConnectedEvent(ConnectedDelegate handler);
  void add_DisconnectedEvent(DisconnectedDelegate handler);
  void remove_DisconnectedEvent(DisconnectedDelegate handler);
  void add_SlotRequestEvent(SlotRequestDelegate handler);
  void remove_SlotRequestEvent(SlotRequestDelegate handler);
  void add_ClientMessageEvent(ClientMessageDelegate handler);
  void remove_ClientMessageEvent(ClientMessageDelegate handler);
  void add_RedundancyStateEvent(RedundancyStateDelegate handler);
  void remove_RedundancyStateEvent(RedundancyStateDelegate handler);

 protected:
  // true: the disposal work; false: nothing.
  virtual void Dispose(bool disposing);

  void raise_ConnectedEvent(std::uint32_t device);
  void raise_DisconnectedEvent(std::uint32_t device);
  void raise_SlotRequestEvent(std::uint32_t device, std::uint32_t index,
                              const std::u16string& value);
  void raise_ClientMessageEvent(std::uint32_t ws, std::uint32_t device,
                                const std::u16string& message, const std::u16string& handle,
                                const std::u16string& reference);
  void raise_RedundancyStateEvent(std::uint32_t device, eRedundancyState state);

 private:
  // An event's handlers. A raise takes the current list and calls it with no lock held; add
  // and remove publish a new list, so a running raise keeps the one it took.
  template <typename Handler>
  using HandlerList = std::shared_ptr<const std::vector<Handler>>;

  void ConnectedReceived(std::uint32_t device);
  void DisconnectedReceived(std::uint32_t device);
  void SlotRequestReceived(std::uint32_t device, std::uint32_t index, const char* value);
  void ClientMessageReceived(std::uint32_t ws, std::uint32_t device, const char* message,
                             const char* handle, const char* reference);
  void RedundancyStateReceived(std::uint32_t device, cc::redundancyState state);

  template <typename Handler>
  void addHandler(HandlerList<Handler>& list, Handler handler);
  template <typename Handler>
  void removeHandler(HandlerList<Handler>& list, const Handler& handler);
  template <typename Handler>
  HandlerList<Handler> currentHandlers(const HandlerList<Handler>& list);
  void disposeOnce();

  ccInfodriver* i = nullptr;
  unmanagedCallbacks* u = nullptr;
  ThreadWork* work = nullptr;
  ConnectedDelegate cgh;
  DisconnectedDelegate dgh;
  SlotRequestDelegateUnmanaged srgh;
  ClientMessageDelegateUnmanaged cmgh;
  RedundancyStateDelegateUnmanaged rsgh;
  HandlerList<ConnectedDelegate> connectedHandlers;
  HandlerList<DisconnectedDelegate> disconnectedHandlers;
  HandlerList<SlotRequestDelegate> slotRequestHandlers;
  HandlerList<ClientMessageDelegate> clientMessageHandlers;
  HandlerList<RedundancyStateDelegate> redundancyStateHandlers;
  // Serialises add and remove of every event, and the raise's taking of its list.
  std::mutex handlerLock;
};

}  // namespace ZeltInfodriverLibrary
