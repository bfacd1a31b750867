// The lines of a settings file, in the file's own code units (bytes for 8-bit files, UTF-16
// units for Unicode ones), read and changed as Windows reads and changes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// The value of the key in the section, with the blanks around it removed and ending at a NUL,
// still quoted: a view into the content. Names are compared without regard to case or the
// blanks around them. Only the first section of a name counts, and in it only the first entry of
// a key. The lines before the first section header form the section "".
template <typename Char>
std::optional<std::basic_string_view<Char>> settingsEntryValue(std::basic_string_view<Char> content,
                                                               std::basic_string_view<Char> section,
                                                               std::basic_string_view<Char> key);

template <typename Char>
class SettingsLines {
 public:
  using Text = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  // A line ends at CR LF, at a lone LF or at a lone CR. Each line keeps its own ending, so that
  // what is not changed is written back exactly as it was read.
  explicit SettingsLines(View content);

  // The names of every section header in the file's order, the same name again as often as it
  // stands there; the section "" is never one of them.
  std::vector<Text> sectionNames() const;
  // The names of the section's entries in their order, leaving out the comments (names
  // starting with ';'); none when there is no such section.
  std::optional<std::vector<Text>> keyNames(View section) const;
  // Replaces the entry's value, keeping the key as the file spells it, or adds the entry at the
  // end of its section, or the section at the end of the file (the section "" at its start).
  // Blanks come off the front of the section, key and value written, not off their ends. So a
  // second write of the same key and value leaves the file as the first one made it.
  void set(View section, View key, View value);
  // Remove the entry, or the section's header with every line up to the next header; false
  // when there is no such entry or section.
  bool removeKey(View section, View key);
  bool removeSection(View section);

  Text content() const;

 private:
  struct Line {
    Text text;
    Text ending;
  };
  // The lines [begin, end) of one section, after its header.
  struct Range {
    std::size_t begin;
    std::size_t end;
  };

  bool isHeader(std::size_t index) const;
  std::size_t nextHeader(std::size_t index) const;
  std::optional<Range> findSection(View name) const;
  std::optional<std::size_t> findKey(Range section, View key) const;
  std::size_t insertionPoint(Range section) const;
  void insert(std::size_t index, Text text);
  void erase(std::size_t begin, std::size_t end);

  std::vector<Line> lines_;
};

extern template class SettingsLines<char>;
extern template class SettingsLines<char16_t>;
extern template std::optional<std::string_view> settingsEntryValue(std::string_view,
                                                                   std::string_view,
                                                                   std::string_view);
extern template std::optional<std::u16string_view> settingsEntryValue(std::u16string_view,
                                                                      std::u16string_view,
                                                                      std::u16string_view);

}  // namespace platform::posix
