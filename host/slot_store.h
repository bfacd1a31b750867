// The slot values the host holds, per device: what clients publish and what a slot read answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host {

// Safe from any thread. Publishing a slot again reuses what its value took before, so a host
// that keeps being sent values of similar length stops allocating once every slot was written.
class SlotStore {
 public:
  using ChangeListener = std::function<void(int device, int index, std::string_view value)>;

  void set(int device, int index, std::string_view value);
  // Called on the setting thread after each set, outside the store's lock, e.g. for a view that
  // shows when each value changed.
  void setChangeListener(ChangeListener listener);
  std::optional<std::string> value(int device, int index) const;
  // How many slots of the device hold a value.
  std::size_t count(int device) const;
  void clear();

  // The answer to a read, as a terminated text within `size` bytes with the rest cleared: the
  // value, cut one short of the buffer when it is longer. With a non-zero `answerLength` the
  // answer is instead that many characters, the value followed by '#', with no NUL once it
  // fills the buffer: a host that overfills a reader's buffer.
  void read(int device, int index, char* buffer, std::size_t size,
            std::size_t answerLength = 0) const;

 private:
  static std::uint64_t key(int device, int index);

  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::string> values_;
  // Shared, so that a listener replaced meanwhile lives until its last call has returned.
  std::shared_ptr<const ChangeListener> listener_;
};

}  // namespace host
