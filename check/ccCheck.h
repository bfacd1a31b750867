// The validation base of the infodriver client: the limits that device numbers, slot indexes
// and texts must respect, and the checks against them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ccCheck {
 public:
  // Workstation numbers are valid from 1 to this, whatever the host says.
  static constexpr std::uint32_t MAX_WORKSTATIONS = 0xFFFF;

  explicit ccCheck(const std::string& name);
  virtual ~ccCheck();

  // Stored as given: a host that answers -1 thereby admits every non-zero value.
  void setDeviceLimit(std::uint32_t limit);
  void setIndexLimit(std::uint32_t limit);
  void setSourceLimit(std::uint32_t limit);
  void setDatabaseLimit(std::uint32_t limit);

  // Each check answers true when the value is refused, after it has written the one diagnostic
  // line about it; false when the value is valid, and then it writes nothing. Numbers are
  // compared unsigned, so a negative one is over the limit rather than below 1.
  bool checkDevice(std::uint32_t device) const;
  bool checkIndex(std::uint32_t index) const;
  bool checkWorkstation(std::uint32_t workstation) const;
  // True for a text of stringLimit bytes or more.
  bool checkStringLength(std::string_view text) const;

 protected:
  std::string name;
  std::uint32_t deviceLimit = 0x7FFFFFFF;
  std::uint32_t indexLimit = 0x7FFFFFFF;
  std::uint32_t databaseLimit = 10;
  std::uint32_t sourceLimit = 0x7FFFFFFF;
  const std::uint32_t stringLimit = 256;

 private:
  // Zero and values above the bound are refused, each with its own message.
  bool refuseOutOfRange(std::uint32_t value, std::uint32_t bound, std::string_view belowOne,
                        std::string_view aboveBound) const;
  // One line, "<name>: <message>\n", passed to the debugger output channel in a single call so
  // that lines from several threads never interleave.
  void report(std::string_view message) const;
};
