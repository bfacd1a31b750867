// zelt-console on Linux: any infodriver process of the session connects to the host, as on
// Windows. With --demo-driver the demo's infodriver runs beside the host in this process, to
// be driven by hand where no infodriver of one's own runs yet.
#include <cstring>
#include <vector>

#include "console_program.h"

int main(int argc, char** argv) {
  std::vector<char*> arguments;
  bool withDemoDriver = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--demo-driver") == 0) {
      withDemoDriver = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  arguments.push_back(nullptr);
  return console::runConsoleProgram(static_cast<int>(arguments.size()) - 1, arguments.data(),
                                    withDemoDriver);
}
