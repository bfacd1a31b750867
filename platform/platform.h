// The operating-system services the library uses, and nothing more.
//
// Everything above this header is the same on every target. The Win32 backend maps each
// operation 1:1 onto the Windows call named beside it; the POSIX backend stands in for those
// calls with the behaviour described here, and the Win32 run of the shared tests is the
// reference for that behaviour.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Window procedures and the host libraries' exports use the Windows calling convention on
// 32-bit Windows; everywhere else this expands to nothing.
#if defined(_WIN32)
#define PLATFORM_CALLBACK __stdcall
#else
#define PLATFORM_CALLBACK
#endif

namespace platform {

struct WindowObject;
struct ModuleObject;
// A window handle (HWND). Its low 16 bits name the window on their own: a handle given as
// just those bits reaches the same window, which is what lets 16-bit window numbers travel
// in message parameters.
using WindowHandle = WindowObject*;
// A module or instance handle (HMODULE, HINSTANCE).
using ModuleHandle = ModuleObject*;
using MessageId = unsigned int;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using MessageResult = std::intptr_t;
using WindowProcedure = MessageResult(PLATFORM_CALLBACK*)(WindowHandle, MessageId, WParam, LParam);

// HWND_BROADCAST: a send or post to it reaches every hidden top-level window, never a
// message-only one. Private messages (WM_USER up to 0xBFFF) are not broadcast at all; system
// messages and those of the registered range (0xC000 and up) are. The newest window is reached
// first. A handle with all bits set (HWND_TOPMOST) is a broadcast target as well.
inline const WindowHandle broadcastWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0xFFFF});

namespace message {
inline constexpr MessageId null = 0x0000;
inline constexpr MessageId create = 0x0001;
inline constexpr MessageId destroy = 0x0002;
inline constexpr MessageId close = 0x0010;
inline constexpr MessageId quit = 0x0012;
inline constexpr MessageId copyData = 0x004A;
inline constexpr MessageId nonClientCreate = 0x0081;
inline constexpr MessageId nonClientDestroy = 0x0082;
inline constexpr MessageId user = 0x0400;
}  // namespace message

// COPYDATASTRUCT, laid out as Windows lays it out so that the record can cross to the real API.
struct CopyDataRecord {
  std::uintptr_t data;
  std::uint32_t size;
  void* bytes;
};

// MSG without the time and cursor position, which nothing here reads.
struct Message {
  WindowHandle window = nullptr;
  MessageId id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// ---- Window classes ------------------------------------------------------------------------

// RegisterClassA with class style 0, no class extra bytes, no icon, cursor, brush or menu.
// False when a class of that name (compared without regard to case) already exists.
bool registerWindowClass(const char* className, WindowProcedure procedure, int windowExtraBytes,
                         ModuleHandle instance = nullptr);
// UnregisterClassA. False while a window of the class exists, or when there is no such class.
bool unregisterWindowClass(const char* className, ModuleHandle instance);
// GetClassNameA: copies the class name as registered, cut to size - 1 characters and always
// terminated; returns the number of characters copied. For a window that does not exist it
// returns 0 and leaves the buffer as it was.
int windowClassName(WindowHandle window, char* buffer, int size);

// ---- Windows -------------------------------------------------------------------------------

enum class WindowKind {
  messageOnly,     // parent HWND_MESSAGE: reached only by its handle
  hiddenTopLevel,  // no parent, not visible: reached by its handle and by broadcast
};

// CreateWindowExA with extended style 0, name "", style 0, position and size 0, no menu and
// no instance. The procedure receives the creation messages (WM_NCCREATE, WM_CREATE) before
// this returns, on the calling thread, which becomes the window's owner. Null on failure,
// including a failure forced by failWindowCreation.
WindowHandle createWindow(const char* className, WindowKind kind, void* creationParameter);
// The creation parameter carried by the lParam of WM_NCCREATE and WM_CREATE.
void* creationParameter(LParam createMessageLParam);
// DestroyWindow: sends WM_DESTROY and WM_NCDESTROY to the procedure, then the handle is gone:
// every send still queued for the window returns 0 at once, even while one of its procedure's
// calls still runs, and its posted messages are dropped. Only the owner thread may destroy a
// window; false otherwise or when it does not exist.
bool destroyWindow(WindowHandle window);
// IsWindow. Also true for the 16-bit form of a live window's handle.
bool isWindow(WindowHandle window);
// SetWindowLongPtrA / GetWindowLongPtrA on the extra bytes at a byte offset: pointer-sized
// words, 32 bits on i686. The setter returns the previous value; both give 0 for a window that
// does not exist or an offset outside its extra bytes.
std::intptr_t setWindowWord(WindowHandle window, int byteOffset, std::intptr_t value);
std::intptr_t windowWord(WindowHandle window, int byteOffset);
// GetWindowThreadProcessId: the identifier of the process that owns the window, 0 for a
// window that does not exist. Two windows of one process give the same number.
using ProcessId = std::uint32_t;
ProcessId windowProcess(WindowHandle window);
// GetWindowLongPtrA(GWLP_HINSTANCE): the instance the window was created with.
ModuleHandle windowInstance(WindowHandle window);
// DefWindowProcA. WM_NCCREATE gives 1; WM_CLOSE destroys the window; most others give 0.
// Usable as a class's procedure.
MessageResult PLATFORM_CALLBACK defaultWindowProcedure(WindowHandle window, MessageId id,
                                                       WParam wParam, LParam lParam);

// ---- Sending and posting -------------------------------------------------------------------

// SendMessageA. On the owner thread the procedure is called directly. From another thread the
// caller blocks until the owner has handled the message; while it waits it handles messages
// sent to its own windows (never posted ones), so sends back and forth nest without deadlock.
// 0 at once for a window that does not exist or is destroyed, and 0 when the owner thread ends
// before it answers. To broadcastWindow: sent to every hidden top-level window in turn, and 1.
MessageResult sendMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam);
// SendMessageTimeoutA with SMTO_ABORTIFHUNG: as sendMessage, handling what is sent to this
// thread meanwhile, but gives up on a window whose thread has not answered within the timeout,
// or that the system already deems hung, and then gives nothing. A window of the calling thread
// has its procedure called directly, without a bound. To broadcastWindow: each window in turn is
// given the timeout, and the result is 1. The stand-in gives up only on a message that the
// receiver has not begun to handle; once its procedure runs, the answer is waited for.
std::optional<MessageResult> sendMessageTimeout(WindowHandle window, MessageId id, WParam wParam,
                                                LParam lParam, std::chrono::milliseconds timeout);
// PostMessageA: appends to the owner thread's posted queue and returns at once. False for a
// window that does not exist, and for WM_COPYDATA, whose pointer would outlive the call; a null
// window posts to the calling thread itself.
bool postMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam);
// InSendMessage: true while the calling thread runs a window procedure for a message that
// another thread (or process) sent to it, also inside sends the procedure makes to windows of
// its own thread, which call the procedure directly. False for messages this thread sent
// itself or dispatched from its posted queue outside such a handler.
bool inSendMessage();
// ---- Where a message comes from -------------------------------------------------------------
// A pointer in a message's parameters means something only where this thread provably made the
// message; these tell a window procedure what the platform knows of the message it is handling.

// Whether sendMessage, called on this thread for a window of this thread, is handing this very
// message (window, number and parameters) to the procedure now. A procedure asks as it starts:
// only the first ask is answered yes, so that nothing arriving while the procedure runs (another
// thread's or process's send, a message dispatched by a loop inside it) can pass for it. No for
// posted messages however they are dispatched, for the sends of another module (which call the
// system directly) and for direct calls of a procedure.
bool isOwnThreadSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam);

// While one lives on a thread, the platform notes each message that another thread or process
// sends to a window of the thread as it arrives, so that the procedure can tell such a message
// from one handed to it on the thread by a send of any module or a direct call. Watches nest.
class ForeignSendWatch {
 public:
  ForeignSendWatch();
  ~ForeignSendWatch();
  ForeignSendWatch(const ForeignSendWatch&) = delete;
  ForeignSendWatch& operator=(const ForeignSendWatch&) = delete;
};
// During a watch on this thread: whether the message the procedure is handling now is one that
// another thread or process sent. Yes to the first ask that names it; no outside a watch.
bool isForeignSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam);

// PostQuitMessage: the calling thread's next get or peek, once its posted queue is empty,
// yields WM_QUIT with this code.
void postQuitMessage(int exitCode);

// ---- The message loop (all on the calling thread) ------------------------------------------

// GetMessageA(msg, 0, 0, 0): handles messages sent to this thread's windows while it waits,
// then returns the next posted message. False when that message is WM_QUIT.
bool getMessage(Message& message);
// PeekMessageA(msg, 0, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE): handles pending sent messages,
// then reports whether a posted message (or WM_QUIT) is waiting, without blocking.
bool peekMessage(Message& message, bool remove);
// DispatchMessageA: calls the procedure of the message's window; 0 for a window that is gone.
MessageResult dispatchMessage(const Message& message);
// The classic loop: get and dispatch until WM_QUIT; returns the quit code.
int runMessageLoop();
// Dispatches messages until the condition holds (checked before the first wait and after each
// message) or the timeout passes, sleeping while there is nothing to do. Returns the
// condition's last value. A WM_QUIT met on the way is put back for the caller's own loop and
// ends the pump.
bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// ---- Message box, debugger output, forced failures -----------------------------------------

// MessageBoxA with no owner and MB_OK. Shown by the system on Win32, a line on stderr on
// POSIX, and on both handed to the capture instead when one is installed.
void messageBox(const char* text, const char* caption);
using MessageBoxCapture = std::function<void(const std::string& text, const std::string& caption)>;
// Installs (or, with an empty function, removes) a process-wide capture; returns the previous.
MessageBoxCapture setMessageBoxCapture(MessageBoxCapture capture);

// OutputDebugStringA. Each call is one line for the receiver, delivered whole: to the debugger
// on Win32, to stderr on POSIX, or to the installed sink instead.
void outputDebugString(const char* text);
using DebugOutputSink = std::function<void(const std::string& line)>;
// Installs (or removes) the process-wide sink; returns the previous one. The sink may be
// called from any thread, one line at a time.
DebugOutputSink setDebugOutputSink(DebugOutputSink sink);

// While set, every createWindow fails as if the system had refused it. Process-wide.
void failWindowCreation(bool fail);

// ---- Modules -------------------------------------------------------------------------------

// LoadLibraryA / GetProcAddress / FreeLibrary. On POSIX the modules are an in-process table
// (names compared without regard to case) that the host emulator fills. Null when the module
// or the export is missing.
ModuleHandle loadModule(const char* name);
void* moduleSymbol(ModuleHandle module, const char* name);
void* moduleOrdinal(ModuleHandle module, unsigned short ordinal);
bool freeModule(ModuleHandle module);
// The file that loadModule looks for under `name`, for a diagnostic to name: the name itself on
// Windows; on POSIX the shared library that stands for a DLL ("tramlox.dll" is libtramlox.so).
std::string moduleFileName(const char* name);

// ---- Settings files ------------------------------------------------------------------------

// GetPrivateProfileStringA with a section and a key: the value with the blanks around it
// removed, cut to size - 1 characters; the default, without the spaces at its end (a default of
// spaces alone gives one), when the file, section or key is absent. Returns the number of
// characters copied. Section and key names ignore case; the section "" is the keys before the
// first section header. A file with a byte-order mark is Unicode, its text given in the ANSI
// code page.
// With no section it lists the names of the file's section headers instead, with no key the
// names of the section's keys (the default when the section has none or is absent): each name
// followed by a NUL, the last by a second one, and the number of characters before that second
// NUL returned. A list that does not fit is cut to size - 2 characters followed by two NULs, and
// size - 2 is returned.
unsigned privateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, unsigned size, const char* file);
// GetPrivateProfileIntA: the number at the start of the value, read as Windows reads it; the
// default when the file, section or key is absent or the value is empty. Without a key, the
// section's first key name is read as the number.
unsigned privateProfileInt(const char* section, const char* key, int defaultValue,
                           const char* file);
// WritePrivateProfileStringA with a section, a key and a value: replaces or adds the key,
// creating the section and the file as needed, and leaves the rest of the file as it was, in
// its own encoding. Only the blanks in front of the section, key and value come off; a key that
// is there keeps its spelling, so writing the same again changes nothing. With no value it
// removes the key, with no key the section with all its lines; true also when there is nothing
// to remove, and no file is made then. False without a section.
bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// ---- Code pages ----------------------------------------------------------------------------

namespace codePage {
inline constexpr unsigned processAnsi = 0;  // CP_ACP
inline constexpr unsigned oem = 1;          // CP_OEMCP (437, OEM United States)
inline constexpr unsigned threadAnsi = 3;   // CP_THREAD_ACP
inline constexpr unsigned centralEuropean = 1250;
inline constexpr unsigned cyrillic = 1251;
inline constexpr unsigned westernEuropean = 1252;
inline constexpr unsigned utf8 = 65001;  // CP_UTF8
}  // namespace codePage
namespace conversionFlag {
inline constexpr unsigned precomposed = 0x0001;      // MB_PRECOMPOSED
inline constexpr unsigned composite = 0x0002;        // MB_COMPOSITE
inline constexpr unsigned useGlyphChars = 0x0004;    // MB_USEGLYPHCHARS
inline constexpr unsigned errInvalidChars = 0x0008;  // MB_ERR_INVALID_CHARS
inline constexpr unsigned errInvalidUnits = 0x0080;  // WC_ERR_INVALID_CHARS (UTF-8 only)
inline constexpr unsigned compositeCheck = 0x0200;   // WC_COMPOSITECHECK
inline constexpr unsigned noBestFitChars = 0x0400;   // WC_NO_BEST_FIT_CHARS
}  // namespace conversionFlag

// MultiByteToWideChar. A length of -1 means up to and including the terminating NUL. With an
// output size of 0 returns the size needed; 0 on error (unknown code page, a flag the code page
// does not take, invalid input with errInvalidChars, output too small: the characters that fit
// are written). Invalid UTF-8 becomes U+FFFD.
int multiByteToWideChar(unsigned codePage, unsigned flags, const char* text, int length,
                        char16_t* output, int outputSize);
// WideCharToMultiByte without a default character of the caller's: an unrepresentable
// character becomes the code page's own default character ('?'), one for each unit of a
// surrogate pair; a lone surrogate into UTF-8 becomes U+FFFD. Same conventions.
int wideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* text, int length,
                        char* output, int outputSize);
// The number of the code page that a selector (processAnsi, threadAnsi, oem) stands for now;
// any other number as it is. What the conversions above take as flags depends on it.
unsigned codePageNumber(unsigned codePage);

// ---- Environment ---------------------------------------------------------------------------

// The variable's value, possibly empty; nothing when it is not defined. Names ignore case as
// Windows ignores it, beyond ASCII too ("ORCENV\xC9" finds "orcenv\xE9" in code page 1252).
std::optional<std::string> environmentVariable(const char* name);
// The same into the caller's buffer, as GetEnvironmentVariableA fills one: the value's length
// when it fits with its terminator; otherwise the size it needs, terminator included, and the
// buffer holds nothing of use. Nothing when it is not defined.
std::optional<std::size_t> environmentVariable(const char* name, char* buffer, std::size_t size);
// One variable to read into the caller's buffer; `length` as environmentVariable above gives it.
struct EnvironmentRead {
  const char* name;
  char* buffer;
  std::size_t size;
  std::optional<std::size_t> length;
};
// Several variables, each as environmentVariable(name, buffer, size) reads it, in one pass over
// the environment where the platform keeps it in this process.
void environmentVariables(std::span<EnvironmentRead> reads);
// Defines (or, given nothing, removes) a variable of this process. For tests and tools; the
// library itself never changes the environment.
void setEnvironmentVariable(const char* name, const std::optional<std::string>& value);

}  // namespace platform
