#include <windows.h>

#include "platform.h"

namespace platform {

unsigned privateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, unsigned size, const char* file) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file);
}

unsigned privateProfileInt(const char* section, const char* key, int defaultValue,
                           const char* file) {
  return GetPrivateProfileIntA(section, key, defaultValue, file);
}

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  return WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

}  // namespace platform
