#include "settings_lines.h"

#include <algorithm>

namespace platform::posix {
namespace {

// The blanks that surround names and values: what the C library calls space, short of the line
// ends.
template <typename Char>
bool isBlank(Char c) {
  return c == Char(' ') || c == Char('\t') || c == Char('\v') || c == Char('\f');
}

template <typename Char>
std::basic_string_view<Char> withoutLeadingBlanks(std::basic_string_view<Char> text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

template <typename Char>
std::basic_string_view<Char> trimBlanks(std::basic_string_view<Char> text) {
  text = withoutLeadingBlanks(text);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A name or a value ends at a NUL, as the system's strings do; the line goes on after it, so a
// '=' or ']' behind the NUL still gives the line its meaning.
template <typename Char>
std::basic_string_view<Char> field(std::basic_string_view<Char> text) {
  text = trimBlanks(text);
  return text.substr(0, text.find(Char('\0')));
}

template <typename Char>
Char lowerCase(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
bool sameName(std::basic_string_view<Char> left, std::basic_string_view<Char> right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](Char a, Char b) { return lowerCase(a) == lowerCase(b); });
}

// What one line of a settings file says.
template <typename Char>
struct Entry {
  enum class Kind { sectionHeader, keyValue, other };
  Kind kind = Kind::other;
  std::basic_string_view<Char> name;
  std::basic_string_view<Char> value;
};

// A header runs from '[' to the last ']' on its line; a '[' without any ']' makes no header.
template <typename Char>
Entry<Char> parseLine(std::basic_string_view<Char> line) {
  using Kind = typename Entry<Char>::Kind;
  const auto text = trimBlanks(line);
  if (!text.empty() && text.front() == Char('[')) {
    const auto close = text.rfind(Char(']'));
    if (close != text.npos) return {Kind::sectionHeader, field(text.substr(1, close - 1)), {}};
  }
  const auto equals = text.find(Char('='));
  if (equals == text.npos) return {};
  return {Kind::keyValue, field(text.substr(0, equals)), field(text.substr(equals + 1))};
}

template <typename Char>
std::basic_string<Char> keyLine(std::basic_string_view<Char> key,
                                std::basic_string_view<Char> value) {
  std::basic_string<Char> line(key);
  line += Char('=');
  line += value;
  return line;
}

template <typename Char>
std::basic_string<Char> headerLine(std::basic_string_view<Char> section) {
  std::basic_string<Char> line(1, Char('['));
  line += section;
  line += Char(']');
  return line;
}

// New lines are written as Windows writes them, whatever the file uses elsewhere.
template <typename Char>
std::basic_string<Char> newLine() {
  return {Char('\r'), Char('\n')};
}

// A line and its ending, taken off the front of the content: the line ends at CR LF, at a lone LF
// or at a lone CR.
template <typename Char>
struct SplitLine {
  std::basic_string_view<Char> text;
  std::basic_string_view<Char> ending;
};

template <typename Char>
SplitLine<Char> takeLine(std::basic_string_view<Char>& content) {
  constexpr Char lineEnds[] = {Char('\r'), Char('\n')};
  const auto end =
      std::min(content.find_first_of(std::basic_string_view<Char>(lineEnds, 2)), content.size());
  auto endingSize = std::size_t{0};
  if (end < content.size()) {
    const bool crLf =
        content[end] == Char('\r') && end + 1 < content.size() && content[end + 1] == Char('\n');
    endingSize = crLf ? 2 : 1;
  }
  const SplitLine<Char> line{content.substr(0, end), content.substr(end, endingSize)};
  content.remove_prefix(end + endingSize);
  return line;
}

}  // namespace

// As findSection and findKey find the entry, in one pass over the content that keeps nothing.
template <typename Char>
std::optional<std::basic_string_view<Char>> settingsEntryValue(std::basic_string_view<Char> content,
                                                               std::basic_string_view<Char> section,
                                                               std::basic_string_view<Char> key) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  bool inSection = section.empty();
  while (!content.empty()) {
    const auto entry = parseLine(takeLine(content).text);
    if (entry.kind == Entry<Char>::Kind::sectionHeader) {
      if (inSection) return std::nullopt;
      inSection = !entry.name.empty() && sameName(entry.name, section);
    } else if (inSection && entry.kind == Entry<Char>::Kind::keyValue &&
               sameName(entry.name, key)) {
      return entry.value;
    }
  }
  return std::nullopt;
}

template <typename Char>
SettingsLines<Char>::SettingsLines(View content) {
  while (!content.empty()) {
    const auto line = takeLine(content);
    lines_.push_back({Text(line.text), Text(line.ending)});
  }
}

template <typename Char>
auto SettingsLines<Char>::sectionNames() const -> std::vector<Text> {
  std::vector<Text> names;
  for (const auto& line : lines_) {
    const auto entry = parseLine(View(line.text));
    if (entry.kind == Entry<Char>::Kind::sectionHeader && !entry.name.empty()) {
      names.emplace_back(entry.name);
    }
  }
  return names;
}

template <typename Char>
auto SettingsLines<Char>::keyNames(View section) const -> std::optional<std::vector<Text>> {
  const auto range = findSection(section);
  if (!range) return std::nullopt;
  std::vector<Text> names;
  for (auto index = range->begin; index < range->end; ++index) {
    const auto entry = parseLine(View(lines_[index].text));
    const bool comment = !entry.name.empty() && entry.name.front() == Char(';');
    if (entry.kind == Entry<Char>::Kind::keyValue && !comment) names.emplace_back(entry.name);
  }
  return names;
}

template <typename Char>
void SettingsLines<Char>::set(View section, View key, View value) {
  section = withoutLeadingBlanks(section);
  key = withoutLeadingBlanks(key);
  value = withoutLeadingBlanks(value);
  const auto range = findSection(section);
  if (!range) {
    insert(lines_.size(), headerLine(section));
    insert(lines_.size(), keyLine(key, value));
    return;
  }
  if (const auto entry = findKey(*range, key)) {
    auto& line = lines_[*entry].text;
    line = keyLine(View(line).substr(0, line.find(Char('='))), value);
    return;
  }
  insert(insertionPoint(*range), keyLine(key, value));
}

template <typename Char>
bool SettingsLines<Char>::removeKey(View section, View key) {
  const auto range = findSection(section);
  if (!range) return false;
  const auto entry = findKey(*range, key);
  if (!entry) return false;
  erase(*entry, *entry + 1);
  return true;
}

// The section "" has no header line of its own to remove.
template <typename Char>
bool SettingsLines<Char>::removeSection(View section) {
  const auto range = findSection(section);
  if (!range) return false;
  const auto begin = trimBlanks(section).empty() ? range->begin : range->begin - 1;
  if (begin == range->end) return false;
  erase(begin, range->end);
  return true;
}

template <typename Char>
auto SettingsLines<Char>::content() const -> Text {
  Text joined;
  for (const auto& line : lines_) joined += line.text + line.ending;
  return joined;
}

template <typename Char>
bool SettingsLines<Char>::isHeader(std::size_t index) const {
  return parseLine(View(lines_[index].text)).kind == Entry<Char>::Kind::sectionHeader;
}

template <typename Char>
std::size_t SettingsLines<Char>::nextHeader(std::size_t index) const {
  while (index < lines_.size() && !isHeader(index)) ++index;
  return index;
}

// The section "" is what comes before the first header; a header "[]" does not open it.
template <typename Char>
auto SettingsLines<Char>::findSection(View name) const -> std::optional<Range> {
  name = trimBlanks(name);
  if (name.empty()) return Range{0, nextHeader(0)};
  for (std::size_t index = 0; index < lines_.size(); ++index) {
    const auto entry = parseLine(View(lines_[index].text));
    if (entry.kind == Entry<Char>::Kind::sectionHeader && !entry.name.empty() &&
        sameName(entry.name, name)) {
      return Range{index + 1, nextHeader(index + 1)};
    }
  }
  return std::nullopt;
}

template <typename Char>
std::optional<std::size_t> SettingsLines<Char>::findKey(Range section, View key) const {
  key = trimBlanks(key);
  for (auto index = section.begin; index < section.end; ++index) {
    const auto entry = parseLine(View(lines_[index].text));
    if (entry.kind == Entry<Char>::Kind::keyValue && sameName(entry.name, key)) return index;
  }
  return std::nullopt;
}

// A new key goes after the last line of its section that is not blank, so that the blank lines
// that set off the next section stay in front of it.
template <typename Char>
std::size_t SettingsLines<Char>::insertionPoint(Range section) const {
  auto point = section.begin;
  for (auto index = section.begin; index < section.end; ++index) {
    if (!trimBlanks(View(lines_[index].text)).empty()) point = index + 1;
  }
  return point;
}

template <typename Char>
void SettingsLines<Char>::insert(std::size_t index, Text text) {
  if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = newLine<Char>();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                {std::move(text), newLine<Char>()});
}

template <typename Char>
void SettingsLines<Char>::erase(std::size_t begin, std::size_t end) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(begin),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

template class SettingsLines<char>;
template class SettingsLines<char16_t>;
template std::optional<std::string_view> settingsEntryValue(std::string_view, std::string_view,
                                                            std::string_view);
template std::optional<std::u16string_view> settingsEntryValue(std::u16string_view,
                                                               std::u16string_view,
                                                               std::u16string_view);

}  // namespace platform::posix
