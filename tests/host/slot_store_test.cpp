#include "slot_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace host {
namespace {

TEST(SlotStore, KeepsEachDevicesSlotsApart) {
  SlotStore store;
  store.set(12, 5, "twelve");
  store.set(13, 5, "thirteen");
  store.set(12, 6, "six");
  store.set(12, 5, "again");
  EXPECT_EQ(store.value(12, 5), "again");
  EXPECT_EQ(store.value(13, 5), "thirteen");
  EXPECT_EQ(store.value(12, 6), "six");
  EXPECT_FALSE(store.value(13, 6));
  EXPECT_FALSE(store.value(-12, 5)) << "the device is not confused with another's bits";
  EXPECT_EQ(store.count(12), 2u);
  EXPECT_EQ(store.count(13), 1u);
  store.clear();
  EXPECT_FALSE(store.value(12, 5));
}

// The listener sees each set once, after the value is readable, and may read the store itself.
TEST(SlotStore, TellsItsListenerOfEveryChange) {
  SlotStore store;
  std::vector<std::tuple<int, int, std::string, std::optional<std::string>>> seen;
  store.setChangeListener([&](int device, int index, std::string_view value) {
    seen.emplace_back(device, index, std::string(value), store.value(device, index));
  });
  store.set(12, 5, "one");
  store.set(13, 5, "two");
  store.set(12, 5, "");
  store.setChangeListener(nullptr);
  store.set(12, 6, "unseen");
  using Seen = decltype(seen)::value_type;
  EXPECT_EQ(seen, (std::vector<Seen>{Seen{12, 5, "one", "one"}, Seen{13, 5, "two", "two"},
                                     Seen{12, 5, "", ""}}));
}

// The reader's buffer always ends up terminated unless the host is told to overfill it, and
// nothing is written past it.
TEST(SlotStore, AnswersAReadWithinTheReadersBuffer) {
  struct Case {
    const char* name;
    std::string value;
    std::size_t answerLength;
    std::string expected;  // the buffer's first 10 bytes
  };
  const std::string ten = "0123456789";
  for (const auto& [name, value, answerLength, expected] :
       {Case{"short", "abc", 0, std::string("abc") + std::string(7, '\0')},
        Case{"nothing held", "", 0, std::string(10, '\0')},
        Case{"as long as the buffer", ten, 0, "012345678" + std::string(1, '\0')},
        Case{"longer than the buffer", ten + ten, 0, "012345678" + std::string(1, '\0')},
        Case{"answered with 5", "abc", 5, "abc##" + std::string(5, '\0')},
        Case{"answered with 10", "abc", 10, "abc#######"},
        Case{"answered with 400", "abc", 400, "abc#######"},
        Case{"answered with 4 of a long one", ten, 4, "0123" + std::string(6, '\0')}}) {
    SCOPED_TRACE(name);
    SlotStore store;
    if (!value.empty()) store.set(1, 1, value);
    char buffer[12];
    std::memset(buffer, '!', sizeof buffer);
    store.read(1, 1, buffer, 10, answerLength);
    EXPECT_EQ(std::string(buffer, 10), expected);
    EXPECT_EQ(std::string(buffer + 10, 2), "!!");
  }
}

}  // namespace
}  // namespace host
