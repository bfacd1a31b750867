// The queue through which slot requests and client messages reach the application: the host's
// call is answered at once, and the callbacks run when the thread dispatches the drain.
#include "ccInfodriver.h"
#include "host_messages.h"

platform::MessageResult ccInfodriver::queuePost(std::int32_t kind, std::int32_t value,
                                                const char* text) {
  // The text lives only while the message is handled: through copy-data it is the record's.
  auto& post = posts.place();
  post.kind = kind;
  post.value = value;
  post.text.assign(text ? text : "");
  // A drain that cannot be posted leaves the post for the next one.
  platform::postMessage(messageWindow, hostlink::IDRV_DRAIN_POSTS, 0, 0);
  return 1;
}

void ccInfodriver::drainPosts() {
  if (deliveryInUse) {
    Delivery nested;
    drainPostsInto(nested);
    return;
  }
  deliveryInUse = true;
  struct Release {
    bool& inUse;
    ~Release() { inUse = false; }
  } release{deliveryInUse};
  drainPostsInto(delivery);
}

void ccInfodriver::drainPostsInto(Delivery& into) {
  while (!posts.empty()) {
    // Off the queue before anything else: a callback that dispatches messages runs a nested
    // drain, which must find the queue as it is, not this post still at its front. A long
    // text's storage goes back to the queue's slot in exchange, for a later post.
    posts.pop(into.post);
    // Read anew for each post, since a callback may come and go between two of them.
    if (callback) deliver(into);
  }
}

void ccInfodriver::deliver(Delivery& into) {
  const auto& post = into.post;
  if (post.kind == POST_SLOT_REQUEST) {
    ++rxCount;
    callback->onSlotRequest(device, post.value, post.text);
  } else if (post.kind == POST_CLIENT_MESSAGE) {
    // A line the parser refuses was answered when it was queued; it is only dropped now.
    auto& line = into.line;
    if (parseClientMessage(post.text.c_str(), line)) {
      ++rxCount;
      callback->onClientMessage(line.ws, line.device, line.message, line.handle, line.reference);
    }
  }
}
