// The mapping of Windows paths that stand_in.h describes, for the stand-in's own readers.
#pragma once

#include <string>
#include <string_view>

namespace platform::posix {

// posixPath, written into `mapped`: a string kept from call to call keeps its storage, so that
// mapping a path whose parts are spelt as on disk allocates nothing.
void mapPath(std::string_view windowsPath, std::string& mapped);
// The path under the same root with every part spelt as given, looked up nowhere. When a file
// opens by it, each of its parts exists as spelt, and that file is the one mapPath names.
void spellPath(std::string_view windowsPath, std::string& spelt);

}  // namespace platform::posix
