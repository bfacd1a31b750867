// The test binary's own open and openat stand in front of the C library's, so that every open
// of this process passes here, the library's own included; each is recorded, then handed on to
// the C library's.
#undef _FORTIFY_SOURCE  // its inline open would clash with the definitions here
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>

#include "file_opens.h"

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool takesMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

mode_t modeOf(int flags, va_list arguments) {
  return takesMode(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  config::testing::FileOpens::record(path);
  static const auto real = next<Open>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  config::testing::FileOpens::record(path);
  static const auto real = next<Open>("open64");
  return real(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  config::testing::FileOpens::record(path);
  static const auto real = next<OpenAt>("openat");
  return real(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  config::testing::FileOpens::record(path);
  static const auto real = next<OpenAt>("openat64");
  return real(directory, path, flags, mode);
}

}  // extern "C"
