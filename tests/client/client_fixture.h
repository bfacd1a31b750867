// What the tests of the client's traffic share: a machine whose workstation number is 7, set
// in the environment, a client connected to a host, and a way to run the posted drains.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "client_inspector.h"
#include "connection_fixture.h"
#include "platform.h"

namespace client::testing {

inline constexpr int thisWorkstation = 7;

// Dispatches every message posted to this thread; the drains among them deliver the posts.
inline void dispatchPosted() {
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
}

// The environment is set when the fixture is made, before the clients of a derived fixture,
// which read the workstation number when they are constructed.
class ClientTest : public ConnectionTest {
 protected:
  ClientTest() {
    for (auto& [name, value] : saved) value = platform::environmentVariable(name.c_str());
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::to_string(thisWorkstation));
  }
  ~ClientTest() override {
    for (const auto& [name, value] : saved) platform::setEnvironmentVariable(name.c_str(), value);
  }
  void TearDown() override {
    dispatchPosted();
    ConnectionTest::TearDown();
  }

  std::map<std::string, std::optional<std::string>> saved{
      {"CC_ROOT", std::nullopt}, {"CC_SYSTEM", std::nullopt}, {"CC_WORKSTATION", std::nullopt}};
};

}  // namespace client::testing
