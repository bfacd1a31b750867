#include "post_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pushes and pops in the given steps (a positive count pushes that many, a negative one pops),
// checking that the posts come out in the order they went in, across growth of a ring that has
// wrapped and across the release of a large drained one.
void runSteps(PostRing& ring, std::initializer_list<int> steps) {
  int pushed = 0;
  int popped = 0;
  ccInfodriverPost post;
  for (const int step : steps) {
    for (int i = 0; i < step; ++i, ++pushed) {
      const auto text = "value " + std::to_string(pushed) + std::string(pushed % 40, 'x');
      ring.push(POST_SLOT_REQUEST, pushed, text.c_str());
    }
    for (int i = 0; i < -step; ++i, ++popped) {
      ASSERT_FALSE(ring.empty());
      ring.popInto(post);
      EXPECT_EQ(post.value, popped);
      EXPECT_EQ(post.text, "value " + std::to_string(popped) + std::string(popped % 40, 'x'));
    }
    EXPECT_EQ(ring.size(), static_cast<std::size_t>(pushed - popped));
  }
}

TEST(PostRing, KeepsTheOrderAcrossGrowthAndRelease) {
  PostRing ring;
  runSteps(ring, {10, -7, 30, -20, 1, -14, 5000, -4000, 3, -1003, 2, -2});
  EXPECT_TRUE(ring.empty());
}

TEST(PostRing, AClearedRingStartsAfresh) {
  PostRing ring;
  ring.push(POST_CLIENT_MESSAGE, 0, "first");
  ring.push(POST_SLOT_REQUEST, 4, "second");
  ring.clear();
  EXPECT_TRUE(ring.empty());
  ring.push(POST_SLOT_REQUEST, 9, "third");
  ccInfodriverPost post;
  ring.popInto(post);
  EXPECT_EQ(post.kind, POST_SLOT_REQUEST);
  EXPECT_EQ(post.value, 9);
  EXPECT_EQ(post.text, "third");
}

}  // namespace
