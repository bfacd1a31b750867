// Makes the libraries that come with the host loadable by the client, and lets a test take
// the host locator away, or leave it without its export, to see how the client copes.
#pragma once

namespace host {

enum class LocatorVariant { present, withoutExport, missing };

// The present locator and the interface library; the first host emulator of a process calls it.
void installHostLibraries();
// For a driver process beside a host process: the host's libraries from their files (the DLLs,
// the shared libraries on Linux), as the field has them, never from the in-process table.
void useHostLibraryFiles();
void useLocator(LocatorVariant variant);

}  // namespace host
