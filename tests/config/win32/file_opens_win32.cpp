// The test binary's import slots for the system's file-opening operations are pointed, once and
// for the whole run, at recorders that hand each call on to the system: every call of the
// library's own code passes through them. The private-profile operations open their file inside
// the system, where no import slot of ours sees it, so each of their calls counts as one open.
#include <windows.h>

#include <cstring>

#include "file_opens.h"

namespace {

// The address that the binary's import slots named `name` held, after pointing them at
// `replacement`; null when the binary imports no such operation.
void* replaceImport(const char* name, void* replacement) {
  auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  void* original = nullptr;
  if (imports.VirtualAddress == 0) return original;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name; ++module) {
    const auto namesAt =
        module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
    }
  }
  return original;
}

decltype(&CreateFileA) realCreateFileA = nullptr;
decltype(&CreateFileW) realCreateFileW = nullptr;
decltype(&GetPrivateProfileStringA) realProfileString = nullptr;
decltype(&GetPrivateProfileIntA) realProfileInt = nullptr;
decltype(&WritePrivateProfileStringA) realWriteProfileString = nullptr;

HANDLE WINAPI createFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE model) {
  config::testing::FileOpens::record(path);
  return realCreateFileA(path, access, share, security, disposition, flags, model);
}

HANDLE WINAPI createFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE model) {
  config::testing::FileOpens::record(path);
  return realCreateFileW(path, access, share, security, disposition, flags, model);
}

DWORD WINAPI profileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                           DWORD size, LPCSTR file) {
  config::testing::FileOpens::record(file);
  return realProfileString(section, key, defaultValue, buffer, size, file);
}

UINT WINAPI profileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
  config::testing::FileOpens::record(file);
  return realProfileInt(section, key, defaultValue, file);
}

BOOL WINAPI writeProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  config::testing::FileOpens::record(file);
  return realWriteProfileString(section, key, value, file);
}

template <typename Function>
void redirect(const char* name, Function& real, Function recorder) {
  if (auto* original = replaceImport(name, reinterpret_cast<void*>(recorder))) {
    real = reinterpret_cast<Function>(original);
  }
}

[[maybe_unused]] const bool redirected = [] {
  redirect("CreateFileA", realCreateFileA, &createFileA);
  redirect("CreateFileW", realCreateFileW, &createFileW);
  redirect("GetPrivateProfileStringA", realProfileString, &profileString);
  redirect("GetPrivateProfileIntA", realProfileInt, &profileInt);
  redirect("WritePrivateProfileStringA", realWriteProfileString, &writeProfileString);
  return true;
}();

}  // namespace
