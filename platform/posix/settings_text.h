// A settings file's content as the ANSI caller sees it. A file that starts with a byte-order
// mark is Unicode, UTF-8 or UTF-16 (little- or big-endian), as on Windows: its names and values
// are converted from and to the process ANSI code page, and a change keeps the mark and the
// file's encoding. A file without a mark is 8-bit text in the ANSI code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// The value of the key, with the blanks around it removed and ending at a NUL, still quoted.
std::optional<std::string> settingsValue(std::string_view content, std::string_view section,
                                         std::string_view key);
// The name of the section's first entry that is not a comment.
std::optional<std::string> firstSettingsKey(std::string_view content, std::string_view section);
// The content with the key set to the value: see SettingsLines::set.
std::string withSettingsValue(std::string_view content, std::string_view section,
                              std::string_view key, std::string_view value);

}  // namespace platform::posix
