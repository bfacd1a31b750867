#include "common/chunk_queue.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Small chunks and few spares, so that a few dozen items cross chunks, fill the spares and
// give chunks back.
using SmallQueue = platform::ChunkQueue<std::string, 4, 2>;

std::string itemText(int index) {
  return "item " + std::to_string(index) + std::string(index % 40, 'x');
}

// Pushes and pops in the given steps (a positive count pushes that many, a negative one pops),
// checking that the items come out in the order they went in.
void runSteps(SmallQueue& queue, std::initializer_list<int> steps) {
  int pushed = 0;
  int popped = 0;
  std::string item;
  for (const int step : steps) {
    for (int i = 0; i < step; ++i, ++pushed) queue.place().assign(itemText(pushed));
    for (int i = 0; i < -step; ++i, ++popped) {
      ASSERT_FALSE(queue.empty());
      EXPECT_EQ(queue.front(), itemText(popped));
      queue.pop(item);
      EXPECT_EQ(item, itemText(popped));
    }
    EXPECT_EQ(queue.empty(), pushed == popped);
  }
}

TEST(ChunkQueue, KeepsTheOrderAcrossChunksSparesAndGivenBackChunks) {
  SmallQueue queue;
  runSteps(queue, {3, -3, 5, -2, 1, -4, 40, -37, 2, -5, 9, -1, 1, -9});
  EXPECT_TRUE(queue.empty());
}

// What the items hold stays theirs for the next push, as long as the queue keeps emptying.
TEST(ChunkQueue, AQueueThatEmptiesReusesItsFirstItem) {
  SmallQueue queue;
  std::string& first = queue.place();
  std::string item;
  queue.pop(item);
  for (int round = 0; round < 10; ++round) {
    std::string& next = queue.place();
    EXPECT_EQ(&next, &first);
    next.assign(itemText(round));
    queue.pop(item);
    EXPECT_EQ(item, itemText(round));
    EXPECT_TRUE(queue.empty());
  }
}

TEST(ChunkQueue, AReleasedQueueStartsAfresh) {
  SmallQueue queue;
  for (int i = 0; i < 10; ++i) queue.place().assign(itemText(i));
  queue.release();
  EXPECT_TRUE(queue.empty());
  runSteps(queue, {6, -6});
}

}  // namespace
