#include "paired_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::BlockPair;
using bench::BlockTime;
using bench::figuresOf;

BlockPair pairOf(double subjectNs, double floorNs) {
  BlockPair pair;
  pair.subject.wallNs = subjectNs;
  pair.floor.wallNs = floorNs;
  return pair;
}

// Pairs whose subject took `ratio` times the floor, with the floor's time drifting a little
// from pair to pair, as a machine's speed does.
std::vector<BlockPair> steadyPairs(int count, double ratio) {
  std::vector<BlockPair> pairs;
  for (int i = 0; i < count; ++i) {
    const double floorNs = 100 + i % 7;
    pairs.push_back(pairOf(ratio * floorNs, floorNs));
  }
  return pairs;
}

struct Preemption {
  const char* name;
  bool ofTheSubject;
};

class PreemptedBlockTest : public testing::TestWithParam<Preemption> {};

// A block that lost its core for a while takes a hundred times its time. It moves the ratio of
// all the time, and leaves the median of the pairs where the other pairs put it.
TEST_P(PreemptedBlockTest, MovesTheSummedRatioButNotTheMedian) {
  auto pairs = steadyPairs(41, 1.25);
  const auto undisturbed = figuresOf(pairs);
  ASSERT_TRUE(undisturbed);
  EXPECT_DOUBLE_EQ(undisturbed->ratio, 1.25);
  EXPECT_DOUBLE_EQ(undisturbed->summedRatio, 1.25);

  auto& preempted = GetParam().ofTheSubject ? pairs[20].subject : pairs[20].floor;
  preempted.wallNs *= 100;
  const auto disturbed = figuresOf(pairs);
  ASSERT_TRUE(disturbed);
  EXPECT_DOUBLE_EQ(disturbed->ratio, 1.25);
  if (GetParam().ofTheSubject) {
    EXPECT_GT(disturbed->summedRatio, 3.0);
  } else {
    EXPECT_LT(disturbed->summedRatio, 0.5);
  }
  EXPECT_EQ(disturbed->pairs, 41u);
  EXPECT_EQ(disturbed->droppedPairs, 0u);
}

INSTANTIATE_TEST_SUITE_P(Blocks, PreemptedBlockTest,
                         testing::Values(Preemption{"subject", true}, Preemption{"floor", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A subject that is slower in most pairs is slower in the figure: the median takes no side's
// best pairs.
TEST(PairedBlocksTest, TheMedianFollowsTheMajorityOfPairsWhicheverWayTheyLean) {
  std::vector<BlockPair> pairs;
  for (int i = 0; i < 6; ++i) pairs.push_back(pairOf(200, 100));
  for (int i = 0; i < 5; ++i) pairs.push_back(pairOf(100, 100));
  const auto figures = figuresOf(pairs);
  ASSERT_TRUE(figures);
  EXPECT_DOUBLE_EQ(figures->ratio, 2.0);
  EXPECT_DOUBLE_EQ(figures->summedRatio, 1700.0 / 1100.0);
}

TEST(PairedBlocksTest, OfAnEvenCountTheMedianIsTheMeanOfTheTwoMiddleRatios) {
  const std::vector<BlockPair> pairs{pairOf(100, 100), pairOf(300, 100), pairOf(120, 100),
                                     pairOf(140, 100)};
  const auto figures = figuresOf(pairs);
  ASSERT_TRUE(figures);
  EXPECT_DOUBLE_EQ(figures->ratio, 1.3);
}

// The only pair left out is one whose floor took no time, and it is counted.
TEST(PairedBlocksTest, LeavesOutOnlyPairsWhoseFloorTookNoTimeAndCountsThem) {
  auto pairs = steadyPairs(9, 1.5);
  pairs.push_back(pairOf(150, 0));
  pairs.push_back(pairOf(0, 100));
  const auto figures = figuresOf(pairs);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->pairs, 10u);
  EXPECT_EQ(figures->droppedPairs, 1u);
  EXPECT_DOUBLE_EQ(figures->ratio, 1.5);
  EXPECT_FALSE(figuresOf({pairOf(100, 0)}));
  EXPECT_FALSE(figuresOf({}));
}

TEST(PairedBlocksTest, ProcessorTimeIsTheMeanPerCallOfEachSide) {
  auto pairs = steadyPairs(4, 1.0);
  const double subjectCpu[] = {200, 220, 240, 260};
  for (int i = 0; i < 4; ++i) {
    pairs[i].subject.cpuNs = subjectCpu[i];
    pairs[i].floor.cpuNs = 100;
  }
  const auto figures = figuresOf(pairs);
  ASSERT_TRUE(figures);
  EXPECT_DOUBLE_EQ(figures->subjectCpuNs, 230);
  EXPECT_DOUBLE_EQ(figures->floorCpuNs, 100);
}

struct ClassingCase {
  const char* name;
  int closePairs;
  int farPairs;
  bool closeSeen;
  bool farSeen;
};

class ClassingTest : public testing::TestWithParam<ClassingCase> {};

// Pairs with the cores close have a floor of 100 ns and a ratio of 1.1; far, 400 ns and 1.6. A
// state with under a tenth of the pairs has no figure of its own, though its pairs count in the
// ratio over all.
TEST_P(ClassingTest, SortsPairsByTheirFloorAndShowsOnlyStatesTheRunSaw) {
  const auto& param = GetParam();
  std::vector<BlockPair> pairs;
  for (int i = 0; i < param.closePairs; ++i) pairs.push_back(pairOf(110, 100));
  for (int i = 0; i < param.farPairs; ++i) pairs.push_back(pairOf(640, 400));
  const auto figures = figuresOf(pairs, 250.0);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->pairs, static_cast<std::size_t>(param.closePairs + param.farPairs));
  ASSERT_EQ(figures->close.has_value(), param.closeSeen);
  ASSERT_EQ(figures->far.has_value(), param.farSeen);
  const double all = param.closePairs + param.farPairs;
  if (param.closeSeen) {
    EXPECT_DOUBLE_EQ(figures->close->ratio, 1.1);
    EXPECT_DOUBLE_EQ(figures->close->floorNs, 100);
    EXPECT_DOUBLE_EQ(figures->close->share, param.closePairs / all);
  }
  if (param.farSeen) {
    EXPECT_DOUBLE_EQ(figures->far->ratio, 1.6);
    EXPECT_DOUBLE_EQ(figures->far->floorNs, 400);
    EXPECT_DOUBLE_EQ(figures->far->share, param.farPairs / all);
  }
}

INSTANTIATE_TEST_SUITE_P(States, ClassingTest,
                         testing::Values(ClassingCase{"both", 30, 10, true, true},
                                         ClassingCase{"onlyClose", 20, 0, true, false},
                                         ClassingCase{"onlyFar", 0, 20, false, true},
                                         ClassingCase{"fewFar", 91, 9, true, false},
                                         ClassingCase{"aTenthFar", 90, 10, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairedBlocksTest, WithoutABorderThePairsAreNotSorted) {
  const auto figures = figuresOf({pairOf(110, 100), pairOf(640, 400)});
  ASSERT_TRUE(figures);
  EXPECT_FALSE(figures->close);
  EXPECT_FALSE(figures->far);
}

// Fake blocks that note the order they ran in and give each block its place in that order as
// its time, so that the figures show which blocks they came from.
struct OrderedBlocks {
  std::string order;
  int pairsToTake = 0;
  int pairsTaken = 0;

  BlockTime block(char side) {
    order += side;
    return BlockTime{static_cast<double>(order.size()), 0};
  }
};

TEST(TakePairsTest, ThrowsTheFirstPairAwayAndAlternatesWhichSideGoesFirst) {
  OrderedBlocks blocks;
  blocks.pairsToTake = 4;
  std::string betweenPairs;
  const auto pairs = bench::takePairs(
      [&] { return blocks.pairsTaken++ < blocks.pairsToTake; }, [&] { return blocks.block('S'); },
      [&] { return blocks.block('F'); }, [&] { blocks.order += '|'; });
  // The warm-up pair, then the four kept, each followed by the work between pairs.
  EXPECT_EQ(blocks.order,
            "SF"
            "SF|"
            "FS|"
            "SF|"
            "FS|");
  ASSERT_EQ(pairs.size(), 4u);
  const bool subjectFirst[] = {true, false, true, false};
  // Each block's time is its place in the order: the kept pairs' blocks are those after the
  // warm-up's two, never the warm-up's.
  const double subjectAt[] = {3, 7, 9, 13};
  const double floorAt[] = {4, 6, 10, 12};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].subjectFirst, subjectFirst[i]) << "pair " << i;
    EXPECT_EQ(pairs[i].subject.wallNs, subjectAt[i]) << "pair " << i;
    EXPECT_EQ(pairs[i].floor.wallNs, floorAt[i]) << "pair " << i;
  }
}

// Where a block's stack lies against the data it reads can change its time by a fifth; were
// every pair at one depth, a whole run would be judged by one placement.
TEST(TakePairsTest, SixteenPairsInTurnRunTheirBlocksAtDepthsSpreadOverAPage) {
  int taken = 0;
  bool warmedUp = false;
  std::set<std::uintptr_t> depths;
  const auto localAddress = [&] {
    volatile char local = 0;
    // The pair thrown away runs where the loop does.
    if (warmedUp) depths.insert(reinterpret_cast<std::uintptr_t>(&local));
    warmedUp = true;
    return BlockTime{1, 0};
  };
  const auto floorBlock = [] { return BlockTime{1, 0}; };
  bench::takePairs([&] { return taken++ < 32; }, localAddress, floorBlock, [] {});
  ASSERT_EQ(depths.size(), 16u);
  EXPECT_GE(*depths.rbegin() - *depths.begin(), 4000u);
}

TEST(TakePairsTest, ARunThatEndsAtOnceKeepsNoPair) {
  OrderedBlocks blocks;
  const auto pairs =
      bench::takePairs([] { return false; }, [&] { return blocks.block('S'); },
                       [&] { return blocks.block('F'); }, [&] { blocks.order += '|'; });
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(blocks.order, "SF");
}

}  // namespace
