// Construction, disposal and the connection operations of the public class.
#include "ZeltInfodriver.h"

#include "ccInfodriver.h"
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
    delete i;
    delete u;
    throw;
  }
}

ZeltInfodriver::~ZeltInfodriver() { disposeOnce(); }

void ZeltInfodriver::Dispose() { Dispose(true); }

void ZeltInfodriver::Dispose(bool disposing) {
  if (disposing) disposeOnce();
}

// The client goes first: it drops the bridge before anything else, so no event is raised
// while it closes the host (when asked to), unregisters and discards what is still queued.
// The bridge and the targets it refers to go after it, and with the work still waiting for
// the object's thread, which is dropped. A second run finds nothing to do.
void ZeltInfodriver::disposeOnce() {
  delete i;
  i = nullptr;
  delete work;
  work = nullptr;
  delete u;
  u = nullptr;
  cgh = {};
  dgh = {};
  srgh = {};
  cmgh = {};
  rsgh = {};
}

std::int32_t ZeltInfodriver::version() { return i->version(); }

bool ZeltInfodriver::connect(std::uint32_t device, eIpcType ipc, std::int32_t ipcOptions) {
  return i->connect(static_cast<int>(device), static_cast<cc::ipcType>(ipc), ipcOptions);
}

bool ZeltInfodriver::connect(std::uint32_t device, eIpcType ipc) { return connect(device, ipc, 0); }

bool ZeltInfodriver::connect(std::uint32_t device) { return connect(device, eIpcType::vek, 0); }

bool ZeltInfodriver::disconnect() { return i->disconnect(); }

bool ZeltInfodriver::isConnected() { return i->isConnected(); }

void ZeltInfodriver::setCloseHostOnExit(bool close) { i->setCloseHostOnExit(close); }

}  // namespace ZeltInfodriverLibrary
