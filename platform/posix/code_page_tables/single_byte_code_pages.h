// Every single-byte code page that has a generated table.
#pragma once

#include <array>

#include "code_page_1250.h"
#include "code_page_1251.h"
#include "code_page_1252.h"
#include "code_page_437.h"

namespace platform::codePageTables {

inline constexpr std::array<const SingleByteCodePage*, 4> singleByteCodePages = {
    &codePage437, &codePage1250, &codePage1251, &codePage1252};

}  // namespace platform::codePageTables
