// How a client ends when its own event handler ends it: torn down at once, freed only when no
// call of it is still under way.
#include "ccInfodriver.h"

void ccInfodriver::release(ccInfodriver* client) {
  if (!client) return;
  if (client->callsInUse == 0) {
    delete client;
    return;
  }
  client->tearDown();
  client->releaseWhenUnused = true;
}

ccInfodriver::InUse::InUse(ccInfodriver& client) : client(client) { ++client.callsInUse; }

// The last thing that touches the client in any call: whatever ran under it is over.
ccInfodriver::InUse::~InUse() {
  if (--client.callsInUse == 0 && client.releaseWhenUnused) delete &client;
}
