#include "settings_text.h"

#include <type_traits>

#include "platform.h"
#include "settings_lines.h"
#include "text_conversion.h"

namespace platform::posix {
namespace {

// 8-bit text in the ANSI code page: the bytes are the caller's own.
struct AnsiEncoding {
  using Char = char;
  std::string_view decode(std::string_view bytes) const { return bytes; }
  std::string encode(std::string_view text) const { return std::string(text); }
  std::string_view fromAnsi(std::string_view text) const { return text; }
  std::string toAnsi(std::string_view text) const { return std::string(text); }
  std::string_view toAnsi(std::string_view text, std::string&) const { return text; }
};

// UTF-8 is parsed in its own bytes: the characters that shape a settings file are ASCII, and no
// byte of a longer UTF-8 sequence is, so the lines that are not changed stay byte for byte.
struct Utf8Encoding {
  using Char = char;
  static constexpr std::string_view mark = "\xEF\xBB\xBF";
  std::string_view decode(std::string_view bytes) const { return bytes; }
  std::string encode(std::string_view text) const { return std::string(mark) + std::string(text); }
  std::string fromAnsi(std::string_view text) const {
    return fromUtf16(utf8CodePage, toUtf16(codePage::processAnsi, text));
  }
  std::string toAnsi(std::string_view text) const {
    return fromUtf16(codePage::processAnsi, toUtf16(utf8CodePage, text));
  }
  std::string_view toAnsi(std::string_view text, std::string& converted) const {
    return converted = toAnsi(text);
  }
};

struct Utf16Encoding {
  using Char = char16_t;
  static constexpr std::string_view littleEndianMark = "\xFF\xFE";
  static constexpr std::string_view bigEndianMark = "\xFE\xFF";
  bool bigEndian;

  // A last odd byte is half a unit and no character; it is dropped.
  std::u16string decode(std::string_view bytes) const {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
      const auto first = static_cast<unsigned char>(bytes[index]);
      const auto second = static_cast<unsigned char>(bytes[index + 1]);
      units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return units;
  }
  std::string encode(std::u16string_view units) const {
    std::string bytes(bigEndian ? bigEndianMark : littleEndianMark);
    bytes.reserve(bytes.size() + units.size() * 2);
    for (const char16_t unit : units) {
      const auto high = static_cast<char>(unit >> 8);
      const auto low = static_cast<char>(unit & 0xFF);
      bytes.push_back(bigEndian ? high : low);
      bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
  }
  std::u16string fromAnsi(std::string_view text) const {
    return toUtf16(codePage::processAnsi, text);
  }
  std::string toAnsi(std::u16string_view text) const {
    return fromUtf16(codePage::processAnsi, text);
  }
  std::string_view toAnsi(std::u16string_view text, std::string& converted) const {
    return converted = toAnsi(text);
  }
};

// Calls action(encoding, body) with the encoding the content's byte-order mark names and the
// content after the mark.
template <typename Action>
auto withEncoding(std::string_view content, Action action) {
  if (content.starts_with(Utf8Encoding::mark)) {
    return action(Utf8Encoding{}, content.substr(Utf8Encoding::mark.size()));
  }
  if (content.starts_with(Utf16Encoding::littleEndianMark)) {
    return action(Utf16Encoding{false}, content.substr(Utf16Encoding::littleEndianMark.size()));
  }
  if (content.starts_with(Utf16Encoding::bigEndianMark)) {
    return action(Utf16Encoding{true}, content.substr(Utf16Encoding::bigEndianMark.size()));
  }
  return action(AnsiEncoding{}, content);
}

template <typename Encoding>
using LinesOf = SettingsLines<typename std::decay_t<Encoding>::Char>;

template <typename Encoding, typename Text>
std::vector<std::string> inAnsi(const Encoding& encoding, const std::vector<Text>& texts) {
  std::vector<std::string> converted;
  converted.reserve(texts.size());
  for (const auto& text : texts) converted.emplace_back(encoding.toAnsi(text));
  return converted;
}

// The content as a change of its lines leaves it, in its own encoding; none when the change
// found nothing to change.
template <typename Change>
std::optional<std::string> changed(std::string_view content, Change change) {
  return withEncoding(content, [&](const auto& encoding, std::string_view body) {
    LinesOf<decltype(encoding)> lines(encoding.decode(body));
    if (!change(encoding, lines)) return std::optional<std::string>();
    return std::optional(encoding.encode(lines.content()));
  });
}

}  // namespace

std::optional<std::string_view> settingsValue(std::string_view content, std::string_view section,
                                              std::string_view key, std::string& converted) {
  return withEncoding(
      content, [&](const auto& encoding, std::string_view body) -> std::optional<std::string_view> {
        using Char = typename std::decay_t<decltype(encoding)>::Char;
        const auto text = encoding.decode(body);
        const auto value =
            settingsEntryValue<Char>(text, encoding.fromAnsi(section), encoding.fromAnsi(key));
        if (!value) return std::nullopt;
        return encoding.toAnsi(*value, converted);
      });
}

std::vector<std::string> settingsSections(std::string_view content) {
  return withEncoding(content, [&](const auto& encoding, std::string_view body) {
    const LinesOf<decltype(encoding)> lines(encoding.decode(body));
    return inAnsi(encoding, lines.sectionNames());
  });
}

std::optional<std::vector<std::string>> settingsKeys(std::string_view content,
                                                     std::string_view section) {
  return withEncoding(content, [&](const auto& encoding, std::string_view body) {
    const LinesOf<decltype(encoding)> lines(encoding.decode(body));
    const auto names = lines.keyNames(encoding.fromAnsi(section));
    return names ? std::optional(inAnsi(encoding, *names)) : std::nullopt;
  });
}

std::string withSettingsValue(std::string_view content, std::string_view section,
                              std::string_view key, std::string_view value) {
  return *changed(content, [&](const auto& encoding, auto& lines) {
    lines.set(encoding.fromAnsi(section), encoding.fromAnsi(key), encoding.fromAnsi(value));
    return true;
  });
}

std::optional<std::string> withoutSettingsKey(std::string_view content, std::string_view section,
                                              std::string_view key) {
  return changed(content, [&](const auto& encoding, auto& lines) {
    return lines.removeKey(encoding.fromAnsi(section), encoding.fromAnsi(key));
  });
}

std::optional<std::string> withoutSettingsSection(std::string_view content,
                                                  std::string_view section) {
  return changed(content, [&](const auto& encoding, auto& lines) {
    return lines.removeSection(encoding.fromAnsi(section));
  });
}

}  // namespace platform::posix
