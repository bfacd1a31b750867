#include "broken_drivers.h"

#include <regex>
#include <utility>

#include "own_delivery_answer.h"

namespace console::testing {
namespace {

using namespace ZeltInfodriverLibrary;

// Drops one request of a burst.
class LosesASlotRequest final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void slotRequest(std::uint32_t device, std::uint32_t index,
                   const std::u16string& value) override {
    if (index != 30) TestedDriver::slotRequest(device, index, value);
  }
};

// Takes requests only for its first slots, as a driver may: the burst asks for higher ones.
class TakesRequestsForTheFirstSlotsOnly final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void slotRequest(std::uint32_t device, std::uint32_t index,
                   const std::u16string& value) override {
    if (index <= 10) TestedDriver::slotRequest(device, index, value);
  }
};

// Says it failed but never tells the library, so that it still answers healthy and obeys tx.
class ObeysTxWhileFailed final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void clientMessage(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                     const std::u16string& handle, const std::u16string& reference) override {
    if (message == u"fail") {
      ok_ = false;
    } else if (message == u"ok") {
      ok_ = true;
    } else {
      TestedDriver::clientMessage(ws, device, message, handle, reference);
    }
  }
};

// Answers a client on the next workstation.
class AnswersTheWrongWorkstation final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void reply(std::uint32_t ws, std::uint32_t device, const std::u16string& text,
             const std::u16string& handle, const std::u16string& reference) override {
    TestedDriver::reply(ws + 1, device, text, handle, reference);
  }
};

// Leaves on bye without unregistering.
class NeverUnregisters final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void clientMessage(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                     const std::u16string& handle, const std::u16string& reference) override {
    if (message == u"bye") {
      vanished_ = true;
      return;
    }
    TestedDriver::clientMessage(ws, device, message, handle, reference);
  }
};

// Reads every line the host delivers itself, as a driver of another origin might, and dies on
// one it cannot split into the seven fields.
class DiesOnAMalformedLine final : public TestedDriver {
 public:
  explicit DiesOnAMalformedLine(Report report) : TestedDriver(std::move(report)) {
    ZeltInfodriver::setProtocolTraceSink([this](const std::string& line) { look(line); });
    ZeltInfodriver::setProtocolTrace(true);
  }
  ~DiesOnAMalformedLine() override {
    ZeltInfodriver::setProtocolTrace(false);
    ZeltInfodriver::setProtocolTraceSink(nullptr);
  }

 private:
  void look(const std::string& line) {
    static const std::regex delivered("received IDRV_CLIENT_MESSAGE_IN .*text=\"(.*)\"");
    static const std::regex wellFormed(R"(^NS \S+ \S+ '[^']*' \S+ \S+ \S+$)");
    std::smatch parts;
    if (std::regex_search(line, parts, delivered) &&
        !std::regex_match(parts[1].str(), wellFormed)) {
      crashed_ = true;
    }
  }
};

// Hands each delivery through the interface library on, then answers it 1 itself, which is what
// the library's answer to a slot request or a client-message line holds inside.
class AnswersDeliveriesItself final : public TestedDriver {
 public:
  explicit AnswersDeliveriesItself(Report report) : TestedDriver(std::move(report)) {
    answerDeliveriesOnItsOwn([](platform::MessageResult) -> platform::MessageResult { return 1; });
  }
};

// Answers each delivery with the library's answer to the delivery before it.
class MixesDeliveryAnswersUp final : public TestedDriver {
 public:
  explicit MixesDeliveryAnswersUp(Report report) : TestedDriver(std::move(report)) {
    answerDeliveriesOnItsOwn([](platform::MessageResult answer) {
      static platform::MessageResult before = 1;
      return std::exchange(before, answer);
    });
  }
};

// Follows the cooperation convention as it stood before `master`: it answers the text as any
// other it does not know.
class KnowsNoMasterCommand final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void clientMessage(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                     const std::u16string& handle, const std::u16string& reference) override {
    if (message.rfind(u"master", 0) == 0) {
      reply(ws, device, u"got " + message, handle, reference);
      return;
    }
    TestedDriver::clientMessage(ws, device, message, handle, reference);
  }
};

// Follows no cooperation command and refuses every request: judged on what needs no help.
class Uncooperative final : public TestedDriver {
 public:
  using TestedDriver::TestedDriver;

 protected:
  void slotRequest(std::uint32_t, std::uint32_t, const std::u16string&) override {}
  void clientMessage(std::uint32_t, std::uint32_t, const std::u16string&, const std::u16string&,
                     const std::u16string&) override {}
};

template <typename Driver>
std::unique_ptr<TestedDriver> made() {
  return std::make_unique<Driver>([](const std::string&) {});
}

}  // namespace

const std::vector<Variant>& variants() {
  static const std::vector<Variant> table = {
      {"demo", {}, {}},
      {"uncooperative",
       {},
       {"health queries while failed", "tx request refused when failed",
        "rx request obeyed when failed", "slot requests in order under a burst", "value length",
        "published value", "slot index range", "client message by copy-data",
        "client message through the interface library", "line for another workstation",
        "line for another device", "message text length", "host-window change",
        "host that does not answer", "unregistration", "redundancy master request"}},
      {"loses-a-slot-request", {"slot requests in order under a burst"}, {}},
      {"takes-requests-for-the-first-slots-only",
       {"slot requests in order under a burst"},
       {},
       "does it refuse requests for these slots?"},
      {"obeys-tx-while-failed",
       {"health queries while failed", "tx request refused when failed"},
       {}},
      {"answers-the-wrong-workstation",
       {"client message by copy-data", "client message through the interface library"},
       {}},
      {"never-unregisters", {"unregistration"}, {}},
      {"dies-on-a-malformed-line", {"malformed lines", "unregistration"}, {}},
      {"answers-deliveries-itself", {"the interface library's answer"}, {}},
      {"mixes-delivery-answers-up",
       {"slot request through the interface library", "the interface library's answer"},
       {}},
      {"knows-no-master-command", {}, {"redundancy master request"}},
  };
  return table;
}

std::unique_ptr<TestedDriver> makeDriver(const std::string& variant) {
  if (variant == "demo") return made<TestedDriver>();
  if (variant == "uncooperative") return made<Uncooperative>();
  if (variant == "loses-a-slot-request") return made<LosesASlotRequest>();
  if (variant == "takes-requests-for-the-first-slots-only") {
    return made<TakesRequestsForTheFirstSlotsOnly>();
  }
  if (variant == "obeys-tx-while-failed") return made<ObeysTxWhileFailed>();
  if (variant == "answers-the-wrong-workstation") return made<AnswersTheWrongWorkstation>();
  if (variant == "never-unregisters") return made<NeverUnregisters>();
  if (variant == "dies-on-a-malformed-line") return made<DiesOnAMalformedLine>();
  if (variant == "answers-deliveries-itself") return made<AnswersDeliveriesItself>();
  if (variant == "mixes-delivery-answers-up") return made<MixesDeliveryAnswersUp>();
  if (variant == "knows-no-master-command") return made<KnowsNoMasterCommand>();
  return nullptr;
}

}  // namespace console::testing
