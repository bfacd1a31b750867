// setSlot across processes on Windows, the client here and zelt-host.exe in a process of its
// own, against the bare floor of the copy-data route between two processes timed in the same
// run: a WM_COPYDATA with a 512-byte block to a window of another process, whose procedure
// answers with a WM_COPYDATA of its own to the waiting sender before it returns, as the host
// does. The peer of that ping-pong is this program, started again with --echo.
//
// Each round takes the three in turn, in blocks of a few calls each: under Wine the round trip
// flips between two speeds, some 170 and 600 us, from one second to the next, so that rounds
// of thousands of calls taken one after the other compared one state with the other (the
// ratio swung from 0.9 to 1.5); blocks of a few milliseconds, taken in turn, see the same
// states in the same proportions. The first calls of each block, which wake the other side's
// process, are not timed.
//
//   zelt_bench_win32_cross_process [--rounds N] [--calls N] [--block N]
//
// prints, for each, the median over the rounds of the mean time per call and the 50th, 90th and
// 99th percentiles of single calls, then each route's ratio to the floor: the median of the
// rounds' ratios. The exit status says whether everything ran, never whether a goal was met.
//
// Under Wine every message of a round trip is a request to the one wineserver, so requests that
// other threads make meanwhile (zelt-host.exe's trace writer, this program's reader of it) delay
// the round trip. To count them, run the program once in a copy of the prefix whose server was
// started as `wineserver -f -d1 2>requests.log`: each line of the log begins with the thread's
// id, `new_thread() = 0 { tid=... }` says which thread made which, and `write(` and `read(` mark
// the trace's pipe.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "ccInfodriver.h"
#include "host_child_process.h"
#include "installed_libraries.h"
#include "round_timing.h"
#include "silent_client.h"

namespace {

using namespace bench::win32;

constexpr const char* echoClass = "ZeltBenchCopyDataEcho";
constexpr const char* replyClass = "ZeltBenchCopyDataReply";
constexpr DWORD blockSize = 512;
constexpr double routeGoal = 1.1;

char replyBlock[blockSize];

// The peer: copies the block it was sent and sends it back to the sender.
LRESULT CALLBACK echoProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam) {
  if (id == WM_COPYDATA) {
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    char block[blockSize] = {};
    if (record && record->lpData) {
      std::memcpy(block, record->lpData, std::min(record->cbData, blockSize));
    }
    COPYDATASTRUCT answer{record ? record->dwData : 0, blockSize, block};
    SendMessageA(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(&answer));
    return 1;
  }
  if (id == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, id, wParam, lParam);
}

// The sender's window, which takes the answer while the sender waits in its send.
LRESULT CALLBACK replyProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam) {
  if (id == WM_COPYDATA) {
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (record && record->lpData) {
      std::memcpy(replyBlock, record->lpData, std::min(record->cbData, blockSize));
    }
    return 1;
  }
  return DefWindowProcA(window, id, wParam, lParam);
}

HWND makeWindow(const char* className, WNDPROC procedure, HWND parent) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, parent, nullptr, windowClass.hInstance,
                         nullptr);
}

int runEcho() {
  if (!makeWindow(echoClass, echoProcedure, nullptr)) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

// A block after untimed calls, which wake the processes of this side after the other sides'
// turns.
template <typename Call>
void timeBlockInTurn(Figures& figures, int calls, Call& call) {
  constexpr int untimedCalls = 2;
  for (int i = 0; i < untimedCalls; ++i) call();
  timeBlock(figures, calls, call);
}

// This program again, as the echoing peer; its window once it is there.
class EchoProcess {
 public:
  EchoProcess() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string commandLine = std::string("\"") + path + "\" --echo";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
      return;
    }
    for (int tries = 0; tries < 1000 && !window_; ++tries) {
      window_ = FindWindowA(echoClass, nullptr);
      if (!window_) Sleep(10);
    }
  }
  ~EchoProcess() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (!process_.hProcess) return;
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  EchoProcess(const EchoProcess&) = delete;
  EchoProcess& operator=(const EchoProcess&) = delete;
  HWND window() const { return window_; }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--echo") == 0) return runEcho();
  const int rounds = numberAfter(argc, argv, "--rounds", 5);
  const int calls = numberAfter(argc, argv, "--calls", 5000);
  const int blockCalls = std::min(calls, numberAfter(argc, argv, "--block", 20));

  // The client finds the host through the locator that comes with it, as an installed one would.
  host::installHostLibraries();
  const EchoProcess echo;
  const HWND self = makeWindow(replyClass, replyProcedure, HWND_MESSAGE);
  host::HostChildProcess host("12 13");
  const bool hostStarted = host.readLine().rfind("window 0x", 0) == 0;
  if (!echo.window() || !self || !hostStarted) {
    std::fprintf(stderr, "the peer, this program's window or the host could not be had\n");
    return 1;
  }
  // Its trace is read as a console would, so that the host never waits for its pipe.
  std::thread drain([&host] {
    while (!host.readLine().empty()) {
    }
  });

  Figures floor;
  Figures copyData;
  Figures interfaceLibrary;
  bool published = true;
  {
    bench::SilentClient copyDataClient(12, cc::ipcType::wm);
    bench::SilentClient interfaceClient(13, cc::ipcType::vek);
    const bool connected = copyDataClient.connected() && interfaceClient.connected();
    if (!connected) std::fprintf(stderr, "a client found no host\n");
    char block[blockSize] = "on air";
    COPYDATASTRUCT record{(2101u << 16) | 1u, blockSize, block};
    const auto floorCall = [&] {
      SendMessageA(echo.window(), WM_COPYDATA, reinterpret_cast<WPARAM>(self),
                   reinterpret_cast<LPARAM>(&record));
    };
    const auto copyDataCall = [&] {
      published = !copyDataClient->setSlot(1, "on air", false) && published;
    };
    const auto interfaceCall = [&] {
      published = !interfaceClient->setSlot(1, "on air", false) && published;
    };
    for (int round = 0; connected && round < rounds; ++round) {
      for (int done = 0; done < calls; done += blockCalls) {
        const int timed = std::min(blockCalls, calls - done);
        timeBlockInTurn(floor, timed, floorCall);
        timeBlockInTurn(copyData, timed, copyDataCall);
        timeBlockInTurn(interfaceLibrary, timed, interfaceCall);
      }
      endRound(floor);
      endRound(copyData);
      endRound(interfaceLibrary);
    }
    published = connected && published && std::strcmp(replyBlock, "on air") == 0;
  }
  host.write("quit");
  host.closeInput();
  drain.join();

  std::printf("%d rounds of %d calls, in blocks of %d\n", rounds, calls, blockCalls);
  print("copy-data ping-pong between two processes", floor);
  print("setSlot across processes, copy-data route", copyData);
  print("setSlot across processes, interface route", interfaceLibrary);
  printRatio("setSlot across processes, copy-data route, against the ping-pong", copyData, floor,
             routeGoal);
  printRatio("setSlot across processes, interface route, against the ping-pong", interfaceLibrary,
             floor, routeGoal);
  if (!published) std::fprintf(stderr, "a call failed\n");
  return published ? 0 : 1;
}
