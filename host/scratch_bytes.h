// Byte buffers of the calling thread that keep their storage from call to call, so that a record
// built or read for every message stops allocating once it has grown to size.
#pragma once

#include <vector>

namespace host {

// One buffer per level of nesting: while a thread waits in a send, a handler that the wait lets
// in may need a buffer of its own without disturbing the one the waiting send still uses.
class ScratchBytes {
 public:
  ScratchBytes();
  ~ScratchBytes();
  ScratchBytes(const ScratchBytes&) = delete;
  ScratchBytes& operator=(const ScratchBytes&) = delete;

  std::vector<char>& bytes() { return *bytes_; }

 private:
  std::vector<char>* bytes_;
};

}  // namespace host
