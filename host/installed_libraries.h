// Makes the libraries that come with the host loadable by the client, and lets a test take
// the host locator away, or leave it without its export, to see how the client copes.
#pragma once

namespace host {

enum class LocatorVariant { present, withoutExport, missing };

// The first host emulator of a process installs the present locator.
void useLocator(LocatorVariant variant);

}  // namespace host
