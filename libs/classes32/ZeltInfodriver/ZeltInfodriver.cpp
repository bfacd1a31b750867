// Construction, disposal and the connection operations of the public class.
#include "ZeltInfodriver.h"

#include <utility>

#include "ccInfodriver.h"
#include "client_call.h"
#include "thread_work.h"
#include "unmanagedCallbacks.h"

namespace ZeltInfodriverLibrary {

ZeltInfodriver::ZeltInfodriver()
    : cgh(this, &ZeltInfodriver::ConnectedReceived),
      dgh(this, &ZeltInfodriver::DisconnectedReceived),
      srgh(this, &ZeltInfodriver::SlotRequestReceived),
      cmgh(this, &ZeltInfodriver::ClientMessageReceived),
      rsgh(this, &ZeltInfodriver::RedundancyStateReceived) {
  // The bridge takes the targets in the order of the client's callback slots.
  u = new unmanagedCallbacks(srgh, cmgh, rsgh, cgh, dgh);
  try {
    i = new ccInfodriver(u, "ccInfodriver");
    work = new ThreadWork;
  } catch (...) {
    ccInfodriver::release(std::exchange(i, nullptr));
    delete u;
    throw;
  }
}

ZeltInfodriver::~ZeltInfodriver() {
  disposeOnce();
  delete work;
}

void ZeltInfodriver::Dispose() { Dispose(true); }

void ZeltInfodriver::Dispose(bool disposing) {
  if (disposing) disposeOnce();
}

// The client goes first: it drops the bridge before anything else, so no event is raised
// while it closes the host (when asked to), unregisters and discards what is still queued.
// Disposed from one of its own event handlers, the client is torn down now and freed once the
// call it is in returns. The bridge and the targets it refers to go after it; a delegate still
// running keeps its target until it returns. The work still waiting for the object's thread is
// dropped, and work handed later refused; the queue itself lives as long as the object, since
// other threads may still be handing work. A second run finds nothing to do.
void ZeltInfodriver::disposeOnce() {
  ccInfodriver::release(std::exchange(i, nullptr));
  delete std::exchange(u, nullptr);
  if (work) work->close();
  cgh = {};
  dgh = {};
  srgh = {};
  cmgh = {};
  rsgh = {};
}

std::int32_t ZeltInfodriver::version() {
  const ClientCall client(i, "version");
  return client ? client->version() : 0;
}

bool ZeltInfodriver::connect(std::uint32_t device, eIpcType ipc, std::int32_t ipcOptions) {
  const ClientCall client(i, "connect");
  return !client ||
         client->connect(static_cast<int>(device), static_cast<cc::ipcType>(ipc), ipcOptions);
}

bool ZeltInfodriver::connect(std::uint32_t device, eIpcType ipc) { return connect(device, ipc, 0); }

bool ZeltInfodriver::connect(std::uint32_t device) { return connect(device, eIpcType::vek, 0); }

bool ZeltInfodriver::disconnect() {
  const ClientCall client(i, "disconnect");
  return !client || client->disconnect();
}

bool ZeltInfodriver::isConnected() {
  const ClientCall client(i, "isConnected");
  return client && client->isConnected();
}

void ZeltInfodriver::setCloseHostOnExit(bool close) {
  const ClientCall client(i, "setCloseHostOnExit");
  if (client) client->setCloseHostOnExit(close);
}

void ZeltInfodriver::setHostTimeout(std::chrono::milliseconds timeout) {
  const ClientCall client(i, "setHostTimeout");
  if (client) client->setHostTimeout(timeout);
}

}  // namespace ZeltInfodriverLibrary
