// Makes the libraries that come with the host loadable by the client, and lets a test take
// the host locator away, or leave it without its export, to see how the client copes.
#pragma once

namespace host {

enum class LocatorVariant { present, withoutExport, missing };

// The present locator and the interface library; the first host emulator of a process calls it.
void installHostLibraries();
void useLocator(LocatorVariant variant);

}  // namespace host
