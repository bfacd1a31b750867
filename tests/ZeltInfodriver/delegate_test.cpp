#include <gtest/gtest.h>

#include <string>

#include "ZeltInfodriverDelegate.h"

namespace ZeltInfodriverLibrary {
namespace {

using Handler = Delegate<void(unsigned)>;

std::string calls;
void first(unsigned device) { calls += "first " + std::to_string(device) + ";"; }
void second(unsigned device) { calls += "second " + std::to_string(device) + ";"; }

struct Receiver {
  std::string name;
  void handle(unsigned device) { calls += name + ".handle " + std::to_string(device) + ";"; }
  void other(unsigned device) { calls += name + ".other " + std::to_string(device) + ";"; }
  void inspect(unsigned device) const {
    calls += name + ".inspect " + std::to_string(device) + ";";
  }
};

struct DerivedReceiver : Receiver {};

TEST(DelegateTest, CallsWhatItWasMadeFrom) {
  Receiver a{"a"};
  const Receiver c{"c"};
  DerivedReceiver d;
  d.name = "d";
  int captured = 0;
  calls.clear();
  Handler{first}(1);
  Handler{&a, &Receiver::handle}(2);
  Handler{&c, &Receiver::inspect}(3);
  Handler{[&](unsigned device) { captured = static_cast<int>(device); }}(4);
  Handler{&d, &Receiver::handle}(6);
  Handler{}(5);
  EXPECT_EQ(calls, "first 1;a.handle 2;c.inspect 3;d.handle 6;");
  EXPECT_EQ(captured, 4);
}

TEST(DelegateTest, EmptyOnlyWhenMadeFromNothing) {
  void (*none)(unsigned) = nullptr;
  EXPECT_FALSE(Handler());
  EXPECT_FALSE(Handler(none));
  EXPECT_TRUE(Handler(first));
  EXPECT_EQ(Handler(), Handler(none));
  EXPECT_FALSE(Handler() == Handler(first));
}

// Equal when they call the same function on the same object, or are copies of one delegate.
TEST(DelegateTest, EqualWhenTheyCallTheSameFunctionOnTheSameObject) {
  Receiver a{"a"};
  Receiver b{"b"};
  DerivedReceiver d;
  Receiver& dAsBase = d;
  int count = 0;
  const Handler lambda([&count](unsigned) { ++count; });
  const Handler lambdaCopy = lambda;
  const Handler sameCode([&count](unsigned) { ++count; });
  struct Case {
    const char* what;
    Handler left;
    Handler right;
    bool equal;
  };
  const Case cases[] = {
      {"one free function twice", first, first, true},
      {"two free functions", first, second, false},
      {"one member of one object twice", {&a, &Receiver::handle}, {&a, &Receiver::handle}, true},
      {"one member of two objects", {&a, &Receiver::handle}, {&b, &Receiver::handle}, false},
      {"two members of one object", {&a, &Receiver::handle}, {&a, &Receiver::other}, false},
      {"a free function and a member", first, {&a, &Receiver::handle}, false},
      {"an inherited member, by the object's two types",
       {&d, &Receiver::handle},
       {&dAsBase, &Receiver::handle},
       true},
      {"a callable and its copy", lambda, lambdaCopy, true},
      {"two callables of the same code", lambda, sameCode, false},
      {"a callable and a free function", lambda, first, false},
  };
  for (const auto& [what, left, right, equal] : cases) {
    EXPECT_EQ(left == right, equal) << what;
    EXPECT_EQ(right == left, equal) << what;
  }
}

}  // namespace
}  // namespace ZeltInfodriverLibrary
