// A settings file's content as the ANSI caller sees it. A file that starts with a byte-order
// mark is Unicode, UTF-8 or UTF-16 (little- or big-endian), as on Windows: its names and values
// are converted from and to the process ANSI code page, and a change keeps the mark and the
// file's encoding. A file without a mark is 8-bit text in the ANSI code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// The value of the key, with the blanks around it removed and ending at a NUL, still quoted. For
// an 8-bit file it lies in the content, so that reading one allocates nothing; for a Unicode file
// it is converted into `converted`.
std::optional<std::string_view> settingsValue(std::string_view content, std::string_view section,
                                              std::string_view key, std::string& converted);
// The names of the section headers and of a section's entries: see SettingsLines.
std::vector<std::string> settingsSections(std::string_view content);
std::optional<std::vector<std::string>> settingsKeys(std::string_view content,
                                                     std::string_view section);
// The content with the key set to the value: see SettingsLines::set.
std::string withSettingsValue(std::string_view content, std::string_view section,
                              std::string_view key, std::string_view value);
// The content without the key, or without the section; none when there is nothing to remove.
std::optional<std::string> withoutSettingsKey(std::string_view content, std::string_view section,
                                              std::string_view key);
std::optional<std::string> withoutSettingsSection(std::string_view content,
                                                  std::string_view section);

}  // namespace platform::posix
