// An event of the feed as one JSON object, written straight into a string with its keys in the
// order a JSON library sorts them. A stream writes up to hundreds of events a round; building a
// JSON value for each, a tree of allocated nodes, cost the round more than all the rest of its
// work, and the round runs on a core that the host and its drivers would use.
#pragma once

#include <string>

#include "event_feed.h"

namespace console {

// Texts are bytes of the host's code page: what is no UTF-8 is written as U+FFFD.
void appendEventJson(std::string& out, const FeedEvent& event);

}  // namespace console
