#include "file_opens.h"

#include <cctype>

namespace config::testing {
namespace {

thread_local std::vector<std::string>* recording = nullptr;

template <typename Char>
void recordName(const Char* path) {
  if (!recording || !path) return;
  const Char* name = path;
  for (const Char* at = path; *at; ++at) {
    if (*at == Char('/') || *at == Char('\\')) name = at + 1;
  }
  std::string lowered;
  for (; *name; ++name) {
    const auto c = static_cast<unsigned>(*name);
    lowered += c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?';
  }
  recording->push_back(lowered);
}

}  // namespace

FileOpens::FileOpens() { recording = &names_; }
FileOpens::~FileOpens() { recording = nullptr; }

void FileOpens::record(const char* path) { recordName(path); }
void FileOpens::record(const wchar_t* path) { recordName(path); }

}  // namespace config::testing
