// The protocol's names of its message numbers, both ways, and which numbers are host messages.
#include "host_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace hostlink {
namespace {

TEST(HostMessages, EachNameAndNumberFindTheOtherAndNoOtherNumberHasAName) {
  struct Case {
    MessageId id;
    const char* name;  // null: none
    bool hostMessage;
  };
  for (const auto& [id, name, hostMessage] : {
           Case{0, nullptr, false},
           Case{platform::message::create, "WM_CREATE", false},
           Case{platform::message::copyData, "WM_COPYDATA", false},
           Case{platform::message::user, nullptr, false},
           Case{IDRV_VEK_DELIVERY, "IDRV_VEK_DELIVERY", true},
           Case{IDRV_SET_SLOT, "IDRV_SET_SLOT", true},
           Case{IDRV_SET_SLOT + 4, nullptr, false},
           Case{IDRV_COPYDATA_REPLY, "IDRV_COPYDATA_REPLY", true},
           Case{IDRV_COPYDATA_REPLY + 1, nullptr, false},
           Case{IDRV_GET_MAX_DEVICES, "IDRV_GET_MAX_DEVICES", true},
           Case{IDRV_GET_MAX_DEVICES + 1, nullptr, false},
           Case{0xFFFFFFFFu, nullptr, false},
           // A named number's low 16 bits, or its low 8 bits on a page without names, name nothing.
           Case{IDRV_SET_SLOT + 0x10000, nullptr, false},
           Case{0xFF00 | (IDRV_SET_SLOT & 0xFF), nullptr, false},
       }) {
    SCOPED_TRACE(std::to_string(id));
    const char* found = messageName(id);
    EXPECT_EQ(found ? std::string(found) : std::string("(none)"), name ? name : "(none)");
    EXPECT_EQ(isHostMessage(id), hostMessage);
    if (name) {
      EXPECT_EQ(messageNumber(name), id);
    }
  }
  EXPECT_EQ(messageNumber("IDRV_NO_SUCH_MESSAGE"), 0u);
}

}  // namespace
}  // namespace hostlink
