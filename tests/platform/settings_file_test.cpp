#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "scratch_directory.h"
#include "under_wine.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing::readText;
using testing::ScratchDirectory;
using testing::writeText;

constexpr char readFixture[] =
    "; values for the read cases\r\n"
    "[Names]\r\n"
    "Plain=Value\r\n"
    "  Padded  =  some value  \r\n"
    "\tTabbed\t=\tt value\t\r\n"
    "Long=abcdefghij\r\n"
    "Double=\"in quotes\"\r\n"
    "Single='in quotes'\r\n"
    "Unmatched=\"open\r\n"
    "Inner=a \"b\" c\r\n"
    "Empty=\r\n"
    "Equals=a=b\r\n"
    "Twice=first\r\n"
    "Twice=second\r\n"
    "[ Spaced Section ]\r\n"
    "key=in spaced section\r\n"
    "[Numbers]\r\n"
    "Decimal=42\r\n"
    "Negative=-1\r\n"
    "Plus=+7\r\n"
    "Padded=   -5  \r\n"
    "Trailing=12abc\r\n"
    "Text=abc\r\n"
    "Empty=\r\n"
    "Hex=0x1F\r\n"
    "MixedHex=0xFfFf\r\n"
    "UpperX=0X1F\r\n"
    "NegativeHex=-0x10\r\n"
    "LeadingZero=010\r\n"
    "Octal=0o17\r\n"
    "Binary=0b101\r\n"
    "Wraps=4294967297\r\n"
    "SpaceAfterSign=- 3\r\n"
    "Quoted=\"12\"\r\n"
    "Length29=00000000000000000000000000042\r\n"
    "Length30=000000000000000000000000000042\r\n";

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { writeText(fixture(), readFixture); }

  std::string fixture() const { return directory_.file("read.ini"); }
  std::string absent() const { return directory_.file("absent.ini"); }

  ScratchDirectory directory_;
};

struct ReadCase {
  const char* section;
  const char* key;
  const char* defaultValue;
  unsigned size;
  const char* expected;
  bool fileExists = true;
};

const ReadCase readCases[] = {
    {"Names", "Plain", "dflt", 64, "Value"},
    // Section and key names ignore case and the blanks around them.
    {"NAMES", "plain", "dflt", 64, "Value"},
    {" Names\t", "\tPLAIN ", "dflt", 64, "Value"},
    {"spaced section", "KEY", "dflt", 64, "in spaced section"},
    // The blanks around the name and the value in the file do not count either.
    {"Names", "Padded", "dflt", 64, "some value"},
    {"Names", "tabbed", "dflt", 64, "t value"},
    // Quotation marks come off only as a matching pair around the whole value.
    {"Names", "Double", "dflt", 64, "in quotes"},
    {"Names", "Single", "dflt", 64, "in quotes"},
    {"Names", "Unmatched", "dflt", 64, "\"open"},
    {"Names", "Inner", "dflt", 64, "a \"b\" c"},
    {"Names", "Empty", "dflt", 64, ""},
    {"Names", "Equals", "dflt", 64, "a=b"},
    {"Names", "Twice", "dflt", 64, "first"},
    // Whatever is absent gives the default, without the spaces at its end.
    {"Names", "Missing", "dflt", 64, "dflt"},
    {"Missing", "Plain", "dflt", 64, "dflt"},
    {"Names", "Plain", "dflt", 64, "dflt", false},
    {"Names", "Missing", "dflt  ", 64, "dflt"},
    {"Names", "Missing", " dflt", 64, " dflt"},
    {"Names", "Missing", nullptr, 64, ""},
    // A default of spaces alone keeps its first; other blanks are no spaces.
    {"Names", "Missing", "   ", 64, " "},
    {"Names", "Missing", " ", 64, " "},
    {"Names", "Missing", " \t ", 64, " \t"},
    {"Names", "Missing", "\t", 64, "\t"},
    {"Names", "Missing", "", 64, ""},
    // The value and the default are cut to one less than the buffer holds.
    {"Names", "Long", "dflt", 11, "abcdefghij"},
    {"Names", "Long", "dflt", 10, "abcdefghi"},
    {"Names", "Long", "dflt", 4, "abc"},
    {"Names", "Long", "dflt", 1, ""},
    {"Names", "Missing", "dflt", 3, "df"},
    {"Names", "Missing", "dflt", 1, ""},
};

TEST_F(SettingsFileTest, ReadsStringsAsWindowsDoes) {
  constexpr unsigned guard = 8;
  for (const auto& c : readCases) {
    SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + " size " + std::to_string(c.size));
    std::vector<char> buffer(c.size + guard, '#');
    const auto file = c.fileExists ? fixture() : absent();
    const auto copied =
        privateProfileString(c.section, c.key, c.defaultValue, buffer.data(), c.size, file.c_str());
    EXPECT_EQ(copied, std::strlen(c.expected));
    EXPECT_STREQ(buffer.data(), c.expected);
    EXPECT_EQ(std::string(buffer.begin() + c.size, buffer.end()), std::string(guard, '#'));
  }
}

struct NumberCase {
  const char* section;
  const char* key;
  int defaultValue;
  unsigned expected;
  bool fileExists = true;
};

const NumberCase numberCases[] = {
    {"Numbers", "Decimal", 77, 42},
    // A negative number comes back as the bit pattern of the 32-bit value.
    {"Numbers", "Negative", 77, 0xFFFFFFFF},
    {"Numbers", "Plus", 77, 7},
    {"Numbers", "Padded", 77, 0xFFFFFFFB},
    {"Numbers", "Trailing", 77, 12},
    {"Numbers", "Text", 77, 0},
    {"Numbers", "SpaceAfterSign", 77, 0},
    {"Numbers", "Quoted", 77, 12},
    // Only a lower-case prefix picks another base, and a leading zero alone does not.
    {"Numbers", "Hex", 77, 31},
    {"Numbers", "MixedHex", 77, 0xFFFF},
    {"Numbers", "UpperX", 77, 0},
    {"Numbers", "NegativeHex", 77, 0xFFFFFFF0},
    {"Numbers", "LeadingZero", 77, 10},
    {"Numbers", "Octal", 77, 15},
    {"Numbers", "Binary", 77, 5},
    {"Numbers", "Wraps", 77, 1},
    // The number is read from the value's first 29 characters only.
    {"Numbers", "Length29", 77, 42},
    {"Numbers", "Length30", 77, 4},
    // An empty value is no number: the default, negative ones as their bit pattern too.
    {"Numbers", "Empty", 77, 77},
    {"Numbers", "Empty", -3, 0xFFFFFFFD},
    {"Numbers", "Missing", 77, 77},
    {"Missing", "Decimal", -3, 0xFFFFFFFD},
    {"Numbers", "Decimal", 77, 77, false},
};

TEST_F(SettingsFileTest, ReadsNumbersAsWindowsDoes) {
  for (const auto& c : numberCases) {
    SCOPED_TRACE(std::string("[") + c.section + "] " + c.key);
    const auto file = c.fileExists ? fixture() : absent();
    EXPECT_EQ(privateProfileInt(c.section, c.key, c.defaultValue, file.c_str()), c.expected);
  }
}

// Asked for no key, the system reads the section's list of key names, so the number is the
// first name that is not a comment, and the default when there is none or it is empty.
constexpr char keyListFixture[] =
    "[Letters]\r\nk=5\r\n"
    "[Digits]\r\n12=x\r\nk=5\r\n"
    "[Padded]\r\n  34 = y\r\n"
    "[Empty]\r\n"
    "[Comment]\r\n; c\r\n"
    "[Comments]\r\n  ;c\r\n;20=x\r\n13=y\r\n"
    "[NoEquals]\r\nabc\r\n16=x\r\n"
    "[EmptyName]\r\n=v\r\n12=x\r\n"
    "[Quoted]\r\n\"14\"=z\r\n";

const NumberCase keyListCases[] = {
    {"Letters", nullptr, 77, 0},         {"Digits", nullptr, 77, 12},
    {"Padded", nullptr, 77, 34},         {"Empty", nullptr, 77, 77},
    {"Comment", nullptr, 77, 77},        {"Comments", nullptr, 77, 13},
    {"NoEquals", nullptr, 77, 16},       {"EmptyName", nullptr, 77, 77},
    {"Quoted", nullptr, 77, 0},          {"Missing", nullptr, 77, 77},
    {"Letters", nullptr, 77, 77, false},
};

TEST(SettingsFileNumberTest, ReadsTheFirstKeyNameWithoutAKey) {
  const ScratchDirectory directory;
  const auto file = directory.file("keys.ini");
  writeText(file, keyListFixture);
  for (const auto& c : keyListCases) {
    SCOPED_TRACE(std::string("[") + c.section + "]" + (c.fileExists ? "" : " no file"));
    const auto path = c.fileExists ? file : directory.file("absent.ini");
    EXPECT_EQ(privateProfileInt(c.section, c.key, c.defaultValue, path.c_str()), c.expected);
  }
}

// A file is read whole however long it is: the last key is found after padding that fills the
// first pages of the file up to and across their ends.
TEST(SettingsFileLengthTest, ReadsTheEndOfLongFiles) {
  const ScratchDirectory directory;
  for (const std::size_t padding : {4000u, 4095u, 4096u, 8191u, 8192u, 70000u}) {
    SCOPED_TRACE(padding);
    const auto file = directory.file("long" + std::to_string(padding) + ".ini");
    writeText(file, "[Pad]\r\nfill=" + std::string(padding, 'p') + "\r\n[End]\r\nlast=found\r\n");
    char buffer[16];
    const auto copied =
        privateProfileString("End", "last", "", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, copied), "found");
  }
}

constexpr char writeFixture[] =
    "; written by hand\r\n"
    "[First]\r\n"
    "  Alpha = 1  \r\n"
    "[Second]\r\n"
    "beta=2\r\n"
    "\r\n"
    "[Third]\r\n"
    "gamma=3\r\n";

// Wine writes the whole file anew from what it parsed: blank lines go, and the blanks around
// names and values with them. Windows changes only the line it writes.
constexpr char writeFixtureAsWineWritesIt[] =
    "; written by hand\r\n"
    "[First]\r\n"
    "Alpha=1\r\n"
    "[Second]\r\n"
    "beta=2\r\n"
    "[Third]\r\n"
    "gamma=3\r\n";

struct WriteCase {
  const char* what;
  const char* section;
  const char* key;
  const char* value;
  std::optional<std::string> initial;  // no file at all when empty
  std::string expected;
  std::string expectedUnderWine;
};

const WriteCase writeCases[] = {
    {"replaces the value of a key", "Third", "gamma", "30", writeFixture,
     "; written by hand\r\n[First]\r\n  Alpha = 1  \r\n"
     "[Second]\r\nbeta=2\r\n\r\n[Third]\r\ngamma=30\r\n",
     "; written by hand\r\n[First]\r\nAlpha=1\r\n"
     "[Second]\r\nbeta=2\r\n[Third]\r\ngamma=30\r\n"},
    {"adds a key to the end of its section", "first", "delta", "4", writeFixture,
     "; written by hand\r\n[First]\r\n  Alpha = 1  \r\ndelta=4\r\n"
     "[Second]\r\nbeta=2\r\n\r\n[Third]\r\ngamma=3\r\n",
     "; written by hand\r\n[First]\r\nAlpha=1\r\ndelta=4\r\n"
     "[Second]\r\nbeta=2\r\n[Third]\r\ngamma=3\r\n"},
    {"adds a section at the end of the file", "Fourth", "epsilon", "5", writeFixture,
     std::string(writeFixture) + "[Fourth]\r\nepsilon=5\r\n",
     std::string(writeFixtureAsWineWritesIt) + "[Fourth]\r\nepsilon=5\r\n"},
    {"ends an unfinished last line first", "Last", "added", "yes", "[Last]\r\nkept=1",
     "[Last]\r\nkept=1\r\nadded=yes\r\n", "[Last]\r\nkept=1\r\nadded=yes\r\n"},
    {"creates the file", "New", "key", "value", std::nullopt, "[New]\r\nkey=value\r\n",
     "[New]\r\nkey=value\r\n"},
    // Only the blanks in front of the section, key and value written come off; the names still
    // find what they name without the blanks at their ends.
    {"strips only leading blanks", "  S  ", "  K  ", "  V  ", writeFixture,
     std::string(writeFixture) + "[S  ]\r\nK  =V  \r\n",
     std::string(writeFixtureAsWineWritesIt) + "[S  ]\r\nK  =V  \r\n"},
    {"finds names with blanks at their ends", "Third\t", "gamma ", "\t30\t", writeFixture,
     "; written by hand\r\n[First]\r\n  Alpha = 1  \r\n"
     "[Second]\r\nbeta=2\r\n\r\n[Third]\r\ngamma=30\t\r\n",
     "; written by hand\r\n[First]\r\nAlpha=1\r\n"
     "[Second]\r\nbeta=2\r\n[Third]\r\ngamma=30\t\r\n"},
    // The section "" is the keys before any header: it is never written as "[]".
    {"adds to the keys before any section", "", "k1", "v1", "k0=v0\r\n\r\n[A]\r\nk=v\r\n",
     "k0=v0\r\nk1=v1\r\n\r\n[A]\r\nk=v\r\n", "k0=v0\r\nk1=v1\r\n[A]\r\nk=v\r\n"},
    {"starts the section \"\" at the top", "", "k1", "v1", "[A]\r\nk=v\r\n",
     "k1=v1\r\n[A]\r\nk=v\r\n", "k1=v1\r\n[A]\r\nk=v\r\n"},
    {"takes a blank section for \"\"", " ", "k1", "v1", "[A]\r\nk=v\r\n", "k1=v1\r\n[A]\r\nk=v\r\n",
     "k1=v1\r\n[A]\r\nk=v\r\n"},
    {"keeps lone CRs", "A", "k2", "v2", "[A]\rk1=v1\r[B]\rk3=v3\r",
     "[A]\rk1=v1\rk2=v2\r\n[B]\rk3=v3\r", "[A]\r\nk1=v1\r\nk2=v2\r\n[B]\r\nk3=v3\r\n"},
    {"keeps a line with a NUL", "A", "k2", "v", "[A]\r\nk=ab\0cd\r\n"s,
     "[A]\r\nk=ab\0cd\r\nk2=v\r\n"s, "[A]\r\nk=ab\r\nk2=v\r\n"},
    {"writes into a section named with ']'", "a]b", "k3", "3", "[a]b]\r\nk2=v2\r\n",
     "[a]b]\r\nk2=v2\r\nk3=3\r\n", "[a]b]\r\nk2=v2\r\nk3=3\r\n"},
    {"keeps an unclosed header in its section", "A", "k2", "v", "[A]\r\nk=1\r\n[s\r\n",
     "[A]\r\nk=1\r\n[s\r\nk2=v\r\n", "[A]\r\nk=1\r\n[s\r\nk2=v\r\n"},
};

TEST(SettingsFileWriteTest, ChangesOnlyTheLineItWrites) {
  for (const auto& c : writeCases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory directory;
    const auto file = directory.file("write.ini");
    if (c.initial) writeText(file, *c.initial);
    ASSERT_TRUE(writePrivateProfileString(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(readText(file), testing::underWine() ? c.expectedUnderWine : c.expected);
    // Nothing of the way the file was written stays behind beside it.
    const auto entries = std::distance(std::filesystem::directory_iterator(directory.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
  }
}

TEST(SettingsFileWriteTest, WrittenValueReadsBack) {
  const ScratchDirectory directory;
  const auto file = directory.file("round.ini");
  ASSERT_TRUE(writePrivateProfileString("Section", "Key", "first value", file.c_str()));
  ASSERT_TRUE(writePrivateProfileString("SECTION", "KEY", "-12", file.c_str()));
  char buffer[32];
  EXPECT_EQ(privateProfileString("section", "key", "", buffer, sizeof buffer, file.c_str()), 3u);
  EXPECT_STREQ(buffer, "-12");
  EXPECT_EQ(privateProfileInt("section", "key", 0, file.c_str()), 0xFFFFFFF4);
}

TEST(SettingsFileWriteTest, FailsWhereTheDirectoryDoesNotExist) {
  const ScratchDirectory directory;
  const auto file = (directory.path() / "missing" / "write.ini").string();
  EXPECT_FALSE(writePrivateProfileString("Section", "Key", "value", file.c_str()));
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "missing"));
}

}  // namespace
}  // namespace platform
