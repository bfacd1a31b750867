// The protocol trace, switched for the whole process.
#include "ZeltInfodriver.h"
#include "protocol_trace.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::setProtocolTrace(bool on) { protocol_trace::setEnabled(on); }

void ZeltInfodriver::setProtocolTraceSink(ProtocolTraceSink sink) {
  protocol_trace::setSink(std::move(sink));
}

}  // namespace ZeltInfodriverLibrary
