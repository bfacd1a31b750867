// The workstation number from the settings files on Windows, read afresh at each call, against
// the floor of what any reader that follows every edit must do: open each of the two files the
// lookup needs (c:\zelt_config.ini for the root, pivo.ini under it), read it whole and close it.
// Beside them, the two private-profile reads alone, to show what the system's own reader costs
// on top of that floor and what the lookup adds to it. Rounds of the three alternate, so that a
// busy spell of the machine falls on all of them alike.
//
//   zelt_bench_win32_settings_read [--rounds N] [--calls N]
//
// c:\zelt_config.ini is set aside while it runs and put back after. The exit status says whether
// every call found the number, never whether a goal was met.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "ccConfig.h"
#include "platform.h"
#include "round_timing.h"

namespace {

using namespace bench::win32;

constexpr const char* configFile = "c:\\zelt_config.ini";

std::optional<std::string> contentOf(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void write(const std::string& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// A root of the program's own with pivo.ini giving workstation 7, named by c:\zelt_config.ini;
// none of the CC_ variables.
class SettingsFiles {
 public:
  SettingsFiles() : savedConfig_(contentOf(configFile)) {
    char temporary[MAX_PATH];
    GetTempPathA(MAX_PATH, temporary);
    root_ = std::string(temporary) + "zelt-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root_.c_str(), nullptr);
    write(workstationFile(), "[Network]\r\nWorkstation=7\r\n");
    write(configFile, "[Config]\r\nConfigPath=" + root_ + "\r\n");
    for (const char* name : {"CC_ROOT", "CC_SYSTEM", "CC_WORKSTATION"}) {
      platform::setEnvironmentVariable(name, std::nullopt);
    }
  }
  ~SettingsFiles() {
    if (savedConfig_) {
      write(configFile, *savedConfig_);
    } else {
      DeleteFileA(configFile);
    }
    DeleteFileA(workstationFile().c_str());
    RemoveDirectoryA(root_.c_str());
  }
  SettingsFiles(const SettingsFiles&) = delete;
  SettingsFiles& operator=(const SettingsFiles&) = delete;

  std::string workstationFile() const { return root_ + "\\pivo.ini"; }

 private:
  std::optional<std::string> savedConfig_;
  std::string root_;
};

// Opens the file, reads it whole and closes it; the bytes read.
DWORD readWhole(const char* path) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char content[4096];
  DWORD total = 0;
  for (DWORD got = 0; ReadFile(file, content, sizeof content, &got, nullptr) && got > 0;) {
    total += got;
  }
  CloseHandle(file);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = numberAfter(argc, argv, "--rounds", 5);
  const int calls = numberAfter(argc, argv, "--calls", 2000);
  const SettingsFiles files;
  const auto workstationFile = files.workstationFile();

  Figures floor;
  Figures profileReads;
  Figures lookup;
  bool found = true;
  for (int round = 0; round < rounds; ++round) {
    timeRound(floor, calls, [&] {
      found = readWhole(configFile) > 0 && readWhole(workstationFile.c_str()) > 0 && found;
    });
    timeRound(profileReads, calls, [&] {
      char root[260];
      GetPrivateProfileStringA("Config", "ConfigPath", "", root, sizeof root, configFile);
      found = GetPrivateProfileIntA("Network", "Workstation", 0, workstationFile.c_str()) == 7 &&
              root[0] != '\0' && found;
    });
    timeRound(lookup, calls, [&] { found = ccConfig::workstationNumber() == 7 && found; });
  }

  std::printf("%d rounds of %d calls\n", rounds, calls);
  print("two files opened, read whole and closed", floor);
  print("the two private-profile reads", profileReads);
  print("workstationNumber from the settings files", lookup);
  printRatio("the two private-profile reads, against opening and reading the files", profileReads,
             floor, 0);
  printRatio("workstationNumber, against opening and reading the files", lookup, floor, 0);
  printRatio("workstationNumber, against the two private-profile reads", lookup, profileReads, 0);
  if (!found) std::fprintf(stderr, "a call did not find workstation 7\n");
  return found ? 0 : 1;
}
