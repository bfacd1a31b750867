#include "scratch_bytes.h"

#include <cstddef>
#include <memory>

namespace host {
namespace {

struct Levels {
  // Each level keeps its own vector in place, so a level taken stays valid while deeper ones
  // are added.
  std::vector<std::unique_ptr<std::vector<char>>> buffers;
  std::size_t depth = 0;
};

Levels& levels() {
  thread_local Levels levels;
  return levels;
}

}  // namespace

ScratchBytes::ScratchBytes() {
  auto& own = levels();
  if (own.depth == own.buffers.size()) own.buffers.push_back(std::make_unique<std::vector<char>>());
  bytes_ = own.buffers[own.depth++].get();
}

ScratchBytes::~ScratchBytes() { --levels().depth; }

}  // namespace host
