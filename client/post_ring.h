// The client's queue of posts, first in, first out, in one ring of slots that a drained queue
// keeps: a thread whose posts come and go allocates nothing for the queue once it has held as
// many at once as it ever does, and each slot's text keeps its storage for the next post. Once a
// burst has made it large, a drained ring gives its storage back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ccInfodriverPost.h"

class PostRing {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  void push(std::int32_t kind, std::int32_t value, const char* text) {
    if (count_ == slots_.size()) grow();
    auto& slot = slots_[(head_ + count_) % slots_.size()];
    slot.kind = kind;
    slot.value = value;
    slot.text.assign(text);
    ++count_;
  }

  // The oldest post goes into `post`, whose text's storage goes into the slot in exchange.
  void popInto(ccInfodriverPost& post) {
    auto& slot = slots_[head_];
    post.kind = slot.kind;
    post.value = slot.value;
    std::swap(post.text, slot.text);
    head_ = (head_ + 1) % slots_.size();
    if (--count_ == 0) drained();
  }

  void clear() {
    count_ = 0;
    drained();
  }

 private:
  // A ring this large after a burst is not kept once drained.
  static constexpr std::size_t largestKept = 4096;
  static constexpr std::size_t smallest = 16;

  void grow() {
    std::vector<ccInfodriverPost> grown(slots_.empty() ? smallest : 2 * slots_.size());
    for (std::size_t i = 0; i < count_; ++i) {
      grown[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    }
    slots_ = std::move(grown);
    head_ = 0;
  }

  void drained() {
    head_ = 0;
    if (slots_.size() > largestKept) std::vector<ccInfodriverPost>().swap(slots_);
  }

  std::vector<ccInfodriverPost> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};
