// Whole texts through the platform's own code-page conversion, for the stand-in's services that
// hold text in another encoding than the caller's.
#pragma once

#include <string>
#include <string_view>

namespace platform::posix {

inline constexpr unsigned utf8CodePage = 65001;  // CP_UTF8

// The text in UTF-16; empty when the code page cannot convert it.
std::u16string toUtf16(unsigned codePage, std::string_view text);
// The text in the code page; empty when the code page cannot convert it.
std::string fromUtf16(unsigned codePage, std::u16string_view text);

}  // namespace platform::posix
