// Any file bytes, any section and any key: reading a settings file through the POSIX stand-in
// must neither crash nor read or write outside the buffers it is given, and setting a key in
// the file's text must give a text that reads the key back.
//
// Input: the section up to the first line feed, the key up to the second, the rest is the
// file. The bytes go to a real file, since the reader is only reached through its path; the
// writer's change is made to the text in memory, since a write to the disk waits for it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform.h"
#include "posix/settings_text.h"

namespace {

// One file per process, removed when the process ends.
class InputFile {
 public:
  InputFile()
      : path_((std::filesystem::temp_directory_path() /
               ("zelt-fuzz-settings-" + std::to_string(::getpid()) + ".ini"))
                  .string()) {}
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& write(std::string_view content) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return path_;
  }

 private:
  std::string path_;
};

std::string_view takeLine(std::string_view& input) {
  const auto end = input.find('\n');
  const auto line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

// Buffers of exactly the size the reader is told, from nothing at all to more than a path; a
// null section or key asks for a list of names.
void readString(const char* section, const char* key, const std::string& file) {
  for (const unsigned size : {0u, 1u, 2u, 7u, 260u}) {
    const auto buffer = std::make_unique<char[]>(size == 0 ? 1 : size);
    const auto copied =
        platform::privateProfileString(section, key, "default", buffer.get(), size, file.c_str());
    if (size > 0 && (copied >= size || buffer[copied] != '\0')) std::abort();
  }
}

// A name that a line of its own can carry: no line end in it, and for a key no '=' and no '['
// in front, which would make the line a header.
bool fitsOnALine(std::string_view name, bool isKey) {
  if (name.find_first_of("\r\n") != std::string_view::npos) return false;
  if (!isKey) return true;
  const auto start = name.find_first_not_of(" \t\v\f");
  return name.find('=') == std::string_view::npos &&
         (start == std::string_view::npos || name[start] != '[');
}

bool isUnicode(std::string_view content) {
  return content.starts_with("\xEF\xBB\xBF") || content.starts_with("\xFF\xFE") ||
         content.starts_with("\xFE\xFF");
}

// The names reach the writer as the C strings the API is given. In an 8-bit file the text
// written is exactly the text read back, unless the change itself starts the file with what
// any reader takes for a byte-order mark (a key "\xFF\xFE" before any section).
void writeInMemory(const std::string& section, const std::string& key, std::string_view content) {
  const std::string_view sectionName = section.c_str();
  const std::string_view keyName = key.c_str();
  const auto changed =
      platform::posix::withSettingsValue(content, sectionName, keyName, "  written value");
  std::string converted;
  const auto value = platform::posix::settingsValue(changed, sectionName, keyName, converted);
  if (isUnicode(content) || isUnicode(changed) || !fitsOnALine(sectionName, false) ||
      !fitsOnALine(keyName, true)) {
    return;
  }
  if (value != "written value") std::abort();
  // Written again, the same key and value leave the text as they found it; removing the key
  // takes its line out (a later entry of the same name may then be found).
  if (platform::posix::withSettingsValue(changed, sectionName, keyName, "  written value") !=
      changed) {
    std::abort();
  }
  const auto removed = platform::posix::withoutSettingsKey(changed, sectionName, keyName);
  if (!removed || removed->size() >= changed.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string section(takeLine(rest));
  const std::string key(takeLine(rest));
  const auto& file = input.write(rest);
  readString(section.c_str(), key.c_str(), file);
  readString(nullptr, nullptr, file);
  readString(section.c_str(), nullptr, file);
  platform::privateProfileInt(section.c_str(), key.c_str(), -1, file.c_str());
  platform::privateProfileInt(section.c_str(), nullptr, -1, file.c_str());
  writeInMemory(section, key, rest);
  return 0;
}
