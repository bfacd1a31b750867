// The files that this thread asks the system to open while a FileOpens lives, so that a test can
// say how often each settings file is read. On POSIX that is every open of a path; on Windows
// every CreateFile and every private-profile operation, each of which opens its file once. Each
// file is named without its directories and in lower case, in the order asked, so that the same
// expectation holds on both targets whatever the folder and the spelling.
#pragma once

#include <string>
#include <vector>

namespace config::testing {

class FileOpens {
 public:
  FileOpens();
  ~FileOpens();
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  std::vector<std::string> names() const { return names_; }

  // For the targets' recorders: the file named by `path` was asked for on this thread.
  static void record(const char* path);
  static void record(const wchar_t* path);

 private:
  std::vector<std::string> names_;
};

}  // namespace config::testing
