#include <windows.h>

#include "platform.h"

namespace platform {

// char16_t and WCHAR are both UTF-16 code units of the same size on Windows, so the buffers
// pass through unchanged.
static_assert(sizeof(char16_t) == sizeof(WCHAR));

int multiByteToWideChar(unsigned codePage, unsigned flags, const char* text, int length,
                        char16_t* output, int outputSize) {
  return MultiByteToWideChar(codePage, flags, text, length, reinterpret_cast<LPWSTR>(output),
                             outputSize);
}

int wideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* text, int length,
                        char* output, int outputSize) {
  return WideCharToMultiByte(codePage, flags, reinterpret_cast<LPCWSTR>(text), length, output,
                             outputSize, nullptr, nullptr);
}

// A thread whose locale has no ANSI code page of its own converts by the system's.
unsigned codePageNumber(unsigned codePage) {
  switch (codePage) {
    case CP_ACP:
      return GetACP();
    case CP_OEMCP:
      return GetOEMCP();
    case CP_THREAD_ACP: {
      DWORD page = 0;
      const bool known =
          GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                         reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(WCHAR)) > 0;
      return known && page != 0 ? page : GetACP();
    }
    default:
      return codePage;
  }
}

}  // namespace platform
