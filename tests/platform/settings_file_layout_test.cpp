// How the lines of a settings file are told apart: their ends, their section headers, the
// keys before any header, the blanks around names and values, and NUL bytes inside them.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "scratch_directory.h"
#include "settings_read.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing::defaultSetting;
using testing::readSetting;
using testing::ScratchDirectory;
using testing::writeText;

struct LayoutCase {
  const char* what;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;
};

const LayoutCase layoutCases[] = {
    // A lone CR ends a line as LF and CR LF do; LF CR is two line ends.
    {"lone CR", "[A]\rk1=v1\rk2=v2\r[B]\rk3=v3\r", "A", "k2", "v2"},
    {"lone CR, next section", "[A]\rk1=v1\rk2=v2\r[B]\rk3=v3\r", "B", "k3", "v3"},
    {"lone LF", "[A]\nk1=v1\n[B]\nk3=v3", "B", "k3", "v3"},
    {"mixed ends", "[A]\rk=1\r\r\n[B]\n\rk=2\r", "B", "k", "2"},
    // A '[' without a ']' makes no header: the line neither opens a section nor ends one.
    {"unclosed header", "[s\r\nk=v\r\n", "s", "k", defaultSetting},
    {"unclosed header, keys before", "[s\r\nk=v\r\n", "", "k", "v"},
    {"unclosed header, section goes on", "[A]\r\nk=1\r\n[s\r\nk2=v2\r\n", "A", "k2", "v2"},
    {"unclosed header with '='", "[A]\r\n[s=x\r\n", "A", "[s", "x"},
    // The name runs to the last ']', and what follows that is ignored.
    {"name with ']'", "[a]b]\r\nk2=v2\r\n", "a]b", "k2", "v2"},
    {"name to the last ']'", "[a]b]\r\nk2=v2\r\n", "a", "k2", defaultSetting},
    {"text after the header", "[ c ] x\r\nk3=v3\r\n", "c", "k3", "v3"},
    {"text after the header is no name", "[ c ] x\r\nk3=v3\r\n", "c ] x", "k3", defaultSetting},
    // Keys before the first header are the section "", which a header "[]" does not open.
    {"keys before any section", "k0=v0\r\n[A]\r\nk=v\r\n", "", "k0", "v0"},
    {"blank section name", "k0=v0\r\n[A]\r\nk=v\r\n", " ", "k0", "v0"},
    {"keys before any section stay there", "k0=v0\r\n[A]\r\nk=v\r\n", "A", "k0", defaultSetting},
    {"header without a name", "[]\r\nk=v\r\n", "", "k", defaultSetting},
    {"header of a blank", "[ ]\r\nk=v\r\n", "", "k", defaultSetting},
    // A NUL ends the name or value it is in; the line's '=' or ']' behind it still counts, and
    // the lines after it are read as ever.
    {"NUL in a value", "[A]\r\nk=ab\0cd\r\nk2=v2\r\n"s, "A", "k", "ab"},
    {"line after a NUL", "[A]\r\nk=ab\0cd\r\nk2=v2\r\n"s, "A", "k2", "v2"},
    {"NUL in a key", "[A]\r\nk\0x=y\r\nk3=v3\r\n"s, "A", "k", "y"},
    {"NUL in a section name", "[B\0C]\r\nk5=5\r\n[D]\r\nk6=6\r\n"s, "B", "k5", "5"},
    {"section after a NUL", "[B\0C]\r\nk5=5\r\n[D]\r\nk6=6\r\n"s, "D", "k6", "6"},
    // Vertical tabs and form feeds are blanks as spaces and tabs are.
    {"other blanks around a value", "[A]\r\nk=\vv\v\r\n", "A", "k", "v"},
    {"other blanks around a key", "[A]\r\n\vm\f=\fw\r\n", "A", "m", "w"},
    {"empty key", "[A]\r\n=v\r\n", "A", "", "v"},
};

TEST(SettingsFileLayoutTest, FindsTheLinesAsWindowsDoes) {
  const ScratchDirectory directory;
  const auto file = directory.file("layout.ini");
  for (const auto& c : layoutCases) {
    SCOPED_TRACE(c.what);
    writeText(file, c.content);
    EXPECT_EQ(readSetting(file, c.section, c.key), c.expected);
  }
}

}  // namespace
}  // namespace platform
