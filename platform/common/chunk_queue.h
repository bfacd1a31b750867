// A first-in first-out queue over a chain of fixed-size chunks. Pushing and popping are a pointer
// step each, and move to the next chunk once in a few hundred items. A chunk that empties is kept
// for reuse while the spares stay few and given back otherwise, so that a thread's steady traffic
// allocates nothing and a burst of any size, once drained, leaves a few hundred kilobytes held.
#pragma once

#include <cstddef>
#include <utility>

namespace platform {

template <typename T, std::size_t itemsPerChunk = 256, std::size_t spareChunks = 32>
class ChunkQueue {
 public:
  ChunkQueue() = default;
  ~ChunkQueue() { release(); }
  ChunkQueue(const ChunkQueue&) = delete;
  ChunkQueue& operator=(const ChunkQueue&) = delete;

  bool empty() const { return read_ == write_; }

  void push(const T& value) { place() = value; }
  // The place of a new last item, for the caller to fill in part by part: a whole item put
  // together on the stack and copied would wait for its parts to reach memory first.
  T& place() {
    if (write_ == writeEnd_) [[unlikely]]
      startChunk();
    return *write_++;
  }

  // Both on a queue that is not empty.
  const T& front() const { return *read_; }
  void pop(T& into) {
    into = std::move(*read_++);
    stepPastPopped();
  }
  void pop() {
    ++read_;
    stepPastPopped();
  }

  // Drops every item and gives every chunk back.
  void release() {
    while (head_) {
      Chunk* next = head_->next;
      delete head_;
      head_ = next;
    }
    while (spare_) {
      Chunk* next = spare_->next;
      delete spare_;
      spare_ = next;
    }
    tail_ = nullptr;
    read_ = write_ = writeEnd_ = nullptr;
    spareCount_ = 0;
  }

 private:
  struct Chunk {
    T items[itemsPerChunk];
    Chunk* next = nullptr;
  };

  static T* chunkEnd(Chunk* chunk) { return chunk ? chunk->items + itemsPerChunk : nullptr; }

  // The tail chunk is full, or there is none yet. Like finishChunk(), a call of its own, so that
  // the usual step keeps nothing across a call.
  [[gnu::noinline]] void startChunk() {
    Chunk* chunk = spare_;
    if (chunk) {
      spare_ = chunk->next;
      chunk->next = nullptr;
      --spareCount_;
    } else {
      chunk = new Chunk;
    }
    if (tail_) {
      tail_->next = chunk;
    } else {
      head_ = chunk;
      read_ = chunk->items;
    }
    tail_ = chunk;
    write_ = chunk->items;
    writeEnd_ = chunkEnd(chunk);
  }

  // A queue that empties starts again at the first item of its chunk, so that a thread whose
  // items come one at a time keeps using the same few, which keep what they hold (a string's
  // storage) for the next.
  void stepPastPopped() {
    if (read_ == write_) [[unlikely]] {
      read_ = write_ = head_->items;
    } else if (read_ == chunkEnd(head_)) [[unlikely]] {
      finishChunk();
    }
  }

  // Every item of the head chunk has been popped.
  [[gnu::noinline]] void finishChunk() {
    Chunk* emptied = head_;
    head_ = emptied->next;
    if (!head_) tail_ = nullptr;
    read_ = head_ ? head_->items : nullptr;
    if (!head_) write_ = writeEnd_ = nullptr;
    if (spareCount_ == spareChunks) {
      delete emptied;
      return;
    }
    emptied->next = spare_;
    spare_ = emptied;
    ++spareCount_;
  }

  Chunk* head_ = nullptr;  // read_ points into it
  Chunk* tail_ = nullptr;  // write_ points into it
  T* read_ = nullptr;
  T* write_ = nullptr;
  T* writeEnd_ = nullptr;
  Chunk* spare_ = nullptr;
  std::size_t spareCount_ = 0;
};

}  // namespace platform
