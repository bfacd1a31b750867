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
