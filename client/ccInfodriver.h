// The native infodriver client: finds the host that owns a device, registers its hidden
// message window with it, and from then on talks to it through window messages.
//
// Everything runs on the thread that constructed the client, which must dispatch window
// messages for anything from the host to arrive. Results: true means refused, failed or did
// nothing; false means carried out (isConnected answers a question and is true for yes).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "IccInfodriverCallback.h"
#include "ccCheck.h"
#include "ccInfodriverPost.h"
#include "ccInfodriverTypes.h"
#include "common/chunk_queue.h"
#include "platform.h"

class ccInfodriver : public ccCheck {
 public:
  // The window is made here, on the calling thread. When it cannot be, a message box says so
  // and the client exists without one: it can then receive nothing from the host.
  ccInfodriver(IccInfodriverCallback* callback, const std::string& name);
  // Posts WM_CLOSE to the host when asked to, unregisters from a live host, makes no callback.
  ~ccInfodriver() override;
  ccInfodriver(const ccInfodriver&) = delete;
  ccInfodriver& operator=(const ccInfodriver&) = delete;

  // Ends a client made with new. Released inside one of its own calls (by an event handler), it
  // is torn down at once, as the destructor would, and freed when the outermost of those calls
  // returns: the code below the handler never touches freed memory.
  static void release(ccInfodriver* client);
  // Held across a call into the client that may reach application code, and by the window
  // procedure while it handles a message: a release meanwhile waits for the last one to end.
  class InUse {
   public:
    explicit InUse(ccInfodriver& client);
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

   private:
    ccInfodriver& client;
  };

  // False once connected and registered; true when no host window was found, in which case no
  // callback is made. Disconnects first from a host it is still connected to.
  bool connect(int device, cc::ipcType ipc, std::int32_t ipcOptions);
  // False when it unregistered from a live host (and reported onDisconnected), true otherwise.
  bool disconnect();
  bool isConnected();
  int version();
  void setCloseHostOnExit(bool close);
  // How long a send to the host may wait for its answer; zero (the default) waits as long as the
  // host takes. A host that does not answer in time is taken for gone: the operation fails as
  // with no host, and the client is no longer connected. Negative counts as zero.
  void setHostTimeout(std::chrono::milliseconds timeout);

  // Ored into the index that IDRV_SET_SLOT carries when the host is to pass the value on at once.
  static constexpr int SEND_NOW_FLAG = 0x8000;

  // Slots. Each refuses (true, a diagnostic line, nothing sent or counted) an index outside
  // 1..indexLimit and a value of stringLimit characters or more.
  bool setSlot(int index, const char* value, bool sendNow);
  bool setSlotOnly(int index, const char* value);
  // The same for a caller that knows the text's length already: the value is what the text
  // holds up to its first NUL, as with a terminated text.
  bool setSlot(int index, std::string_view value, bool sendNow);
  bool setSlotOnly(int index, std::string_view value);
  // Publishes only when the host holds another value; `updated` says whether it differed.
  bool updateSlot(int index, const char* value, bool& updated);
  // Reads the value the host holds; `value` is left alone when the index is refused.
  bool slot(int index, std::string& value);
  // The same into a buffer of the caller's: a terminated text of `length` characters.
  static constexpr int slotBufferSize = 300;
  bool slot(int index, char (&value)[slotBufferSize], std::size_t& length);
  bool sendSlotRange(int start, int end);

  // Client messages. A refused number or text leaves a diagnostic line and sends nothing.
  void clientMessage(int workstation, int device, const char* message, const char* client,
                     const char* reference);
  struct ClientMessageLine {
    int ws = 0;
    int device = 0;
    std::string message;
    std::string handle;
    std::string reference;
  };
  // Takes apart a line addressed to this client's device and workstation into `fields`, whose
  // strings keep their storage from line to line; false, with `fields` in no particular state,
  // when the line is refused.
  bool parseClientMessage(const char* line, ClientMessageLine& fields);

  // Redundancy, driver state, limits and counters.
  void setRedundancyState(cc::redundancyState state, bool force);
  cc::redundancyState redundancyState();
  int setRedundancyMaster(int device);
  void setDriverState(cc::driverState state, bool doNow, bool force);
  unsigned maxDevices();
  unsigned maxIndexes();
  unsigned maxSources();
  unsigned maxDatabases();
  // True when either count changed since the last call; writes both counts always.
  bool counters(unsigned* tx, unsigned* rx);
  void resetCounters();
  void sendBufferedRevertives();

 private:
  // Lets tests look at and set the private fields (counts, driver state, the window).
  friend struct ccInfodriverInspector;

  // The procedure the window class is registered with: holds the client in use while the message
  // is handled, and stops an exception there, as none may cross the system's own frames.
  static platform::MessageResult PLATFORM_CALLBACK
  guardedWindowProcedure(platform::WindowHandle window, platform::MessageId id,
                         platform::WParam wParam, platform::LParam lParam);
  // What the guard runs, with the client that the window's word named as the message came
  // (null until the window's creation has stored it; it never changes afterwards).
  static platform::MessageResult windowProcedure(platform::WindowHandle window,
                                                 platform::MessageId id, platform::WParam wParam,
                                                 platform::LParam lParam, ccInfodriver* client);
  // Everything of the window procedure that needs the client object.
  platform::MessageResult handleMessage(platform::WindowHandle window, platform::MessageId id,
                                        platform::WParam wParam, platform::LParam lParam);
  // IDRV_VEK_DELIVERY: fetched through the interface library, from the connected host only.
  platform::MessageResult fetchDelivery(platform::WindowHandle window, platform::WParam wParam,
                                        platform::LParam lParam);
  // IDRV_SLOT_REQUEST and IDRV_CLIENT_MESSAGE_IN: queued, with a drain posted to the window.
  platform::MessageResult queuePost(std::int32_t kind, std::int32_t value, const char* text);
  void drainPosts();
  // What a drain hands to the callbacks, kept from drain to drain so that its texts keep their
  // storage; a drain nested in a callback (which dispatches messages) uses its own.
  struct Delivery {
    ccInfodriverPost post;
    ClientMessageLine line;
  };
  void drainPostsInto(Delivery& delivery);
  void deliver(Delivery& delivery);
  // What the destructor does, once: no callback from here on, WM_CLOSE to the host when asked
  // to, the window and its class destroyed, the queue discarded.
  void tearDown();
  void createMessageWindow();
  void destroyMessageWindow();
  void locateHost();
  void registerWithHost();
  // IDRV_SET_HOST_WINDOW: taken only from the host's own process.
  void moveToHostWindow(platform::WindowHandle named);
  void readHostLimits();
  void readRedundancyState();
  // The host time-out, when one is set.
  std::optional<std::chrono::milliseconds> hostBound() const;
  // A send to the host window within the host time-out; nothing when the host did not answer in
  // time, which then is taken for gone.
  std::optional<platform::MessageResult> sendToHostWindow(platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam);
  // Whether the host answers a message of no meaning within the host time-out, before
  // `forMessage` goes to it by a send that has no bound of its own.
  bool hostAnswersInTime(platform::MessageId forMessage);
  void hostStoppedAnswering(platform::MessageId id);
  // A message without a text, straight to the host window whatever the ipc style.
  platform::MessageResult sendPlainToHostWindow(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam);
  // setSlot and setSlotOnly: the checks, the value buffer, the send and the count.
  bool publishSlot(int message, int index, std::string_view value, int flags);
  // slot once the index has passed its check.
  bool readSlot(int index, char (&value)[slotBufferSize], std::size_t& length);
  // What sendToHost came to: the route's result (0 when there is none), and whether a live host
  // took the message. A buffer with a reply capacity receives an answer only when one came.
  struct SendOutcome {
    int result = 0;
    bool reached = false;
  };
  // A message with its text, by the route the ipc style picks.
  SendOutcome sendToHost(int message, int wParam, char* buffer, int sendLength, int replyCapacity);
  // A slot value, which the host only takes: the same bytes reach it as from a slot buffer sent
  // by sendToHost, with no buffer filled first and nothing asked back.
  SendOutcome publishToHost(int message, int wParam, std::string_view text);
  // The parts of both: the protocol trace's line, a 512-byte block sent by copy-data, a buffer
  // of `length` bytes handed to the interface library.
  void traceSentToHost(int message, int wParam, const char* text, int textLimit);
  SendOutcome sendBlockByCopyData(int message, int wParam, char* block, int replyCapacity);
  SendOutcome sendThroughInterface(int message, int wParam, char* buffer, int length);

  IccInfodriverCallback* callback;
  platform::WindowHandle hostWindow = nullptr;
  // The process of the host window, the only one that may move it; 0 while there is none.
  platform::ProcessId hostProcess = 0;
  // While the registration is broadcast for want of a located host.
  bool registeringByBroadcast = false;
  platform::WindowHandle messageWindow = nullptr;
  cc::ipcType ipc = cc::ipcType::none;
  std::int32_t ipcOptions = 0;
  std::int32_t workstation = 0;
  std::int32_t device = 0;
  bool closeHostOnExit = false;
  std::chrono::milliseconds hostTimeout{0};
  std::uint32_t txCount = 0;
  std::uint32_t rxCount = 0;
  std::uint32_t txSeen = 0xFFFFFFFF;
  std::uint32_t rxSeen = 0xFFFFFFFF;
  cc::redundancyState currentRedundancyState = cc::redundancyState::unknown;
  cc::driverState currentDriverState = cc::driverState::ok;
  // Once drained, a burst leaves a few chunks for the next posts, each slot keeping its text's
  // storage; the rest go back as the drain passes them, not in one sweep at its end.
  platform::ChunkQueue<ccInfodriverPost, 256, 8> posts;
  Delivery delivery;
  bool deliveryInUse = false;
  // The class of messageWindow, kept here: a window destroyed from outside can no longer say it.
  std::string className;
  int callsInUse = 0;
  bool tornDown = false;
  bool releaseWhenUnused = false;
};

// In line: every call of the public class holds its client so.
inline ccInfodriver::InUse::InUse(ccInfodriver& client) : client(client) { ++client.callsInUse; }

// The last thing that touches the client in any call: whatever ran under it is over.
inline ccInfodriver::InUse::~InUse() {
  if (--client.callsInUse == 0 && client.releaseWhenUnused) delete &client;
}
