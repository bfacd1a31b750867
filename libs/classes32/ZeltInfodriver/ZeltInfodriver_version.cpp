// The library's release, as it was built.
#include "ZeltInfodriver.h"

namespace ZeltInfodriverLibrary {

const char* ZeltInfodriver::libraryVersion() { return ZELTINFODRIVER_VERSION_STRING; }

}  // namespace ZeltInfodriverLibrary
