#include <windows.h>

#include "platform.h"

namespace platform {
namespace {

HMODULE native(ModuleHandle module) { return reinterpret_cast<HMODULE>(module); }

}  // namespace

ModuleHandle loadModule(const char* name) {
  return reinterpret_cast<ModuleHandle>(LoadLibraryA(name));
}

void* moduleSymbol(ModuleHandle module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(native(module), name));
}

void* moduleOrdinal(ModuleHandle module, unsigned short ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(native(module), MAKEINTRESOURCEA(ordinal)));
}

bool freeModule(ModuleHandle module) { return FreeLibrary(native(module)) != FALSE; }

std::string moduleFileName(const char* name) { return name ? name : ""; }

}  // namespace platform
