// Chooses the Linux stand-in's code pages and drive mapping through the installed header alone.
#include <ZeltInfodriver.h>
#include <ZeltInfodriverStandIn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace ZeltInfodriverLibrary;

int main() {
  int failures = 0;
  const auto check = [&](bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
  };

  // A drive of the program's own, with a file that a Windows path names in another case.
  char pattern[] = "/tmp/zelt-consumer-XXXXXX";
  const char* root = ::mkdtemp(pattern);
  if (!root) return 2;
  const std::filesystem::path drive(root);
  std::filesystem::create_directory(drive / "Config");
  std::ofstream(drive / "Config" / "Pivo.ini") << "[Network]\r\nWorkstation=7\r\n";

  check(standIn::setDriveRoot('q', root), "drive q set");
  check(standIn::posixPath("Q:\\config\\PIVO.INI") == (drive / "Config" / "Pivo.ini").string(),
        "a Windows path finds the file whatever its case");
  check(standIn::posixPath("q:\\config\\new.ini") == (drive / "Config" / "new.ini").string(),
        "a file not there yet keeps the spelling given");
  check(!standIn::setDriveRoot('1', "/elsewhere"), "no drive 1");
  check(!standIn::setDriveRoot('q', nullptr) && !standIn::setDriveRoot('q', ""),
        "no drive without a directory");
  check(standIn::posixPath("q:\\x") == (drive / "x").string(), "a refused change changes nothing");

  // What the code pages change the platform tests show; here each choice is taken or refused.
  for (const unsigned page : {1250u, 1251u, 65001u, 1252u}) {
    check(standIn::setProcessAnsiCodePage(page) && standIn::setThreadAnsiCodePage(page),
          "an ANSI code page is taken");
  }
  for (const unsigned page : {0u, 437u, 12345u}) {
    check(!standIn::setProcessAnsiCodePage(page) && !standIn::setThreadAnsiCodePage(page),
          "anything else is refused");
  }

  // A Western European text converts in the thread's code page, which is 1252 again; with no
  // host to take it the publish reports that it reached nobody.
  ZeltInfodriver driver;
  bool refused = false;
  try {
    refused = driver.setSlot(1, u"caf\u00E9");
  } catch (const std::exception&) {
  }
  check(refused, "a text of 1252 converts, and with no host it is not published");
  driver.Dispose();

  std::filesystem::remove_all(drive);
  return failures == 0 ? 0 : 1;
}
