// Chooses the ANSI code pages a test converts by, for as long as the object lives: the calling
// thread's and, where the target can, the process's. The POSIX stand-in sets both. On Windows
// the thread's follows its locale, which is set here for the code pages a locale has; the
// process keeps the one it started with (Wine takes it from the Unix locale, LC_ALL).
#pragma once

namespace support::testing {

class AnsiCodePageChoice {
 public:
  explicit AnsiCodePageChoice(unsigned codePage);
  ~AnsiCodePageChoice();
  AnsiCodePageChoice(const AnsiCodePageChoice&) = delete;
  AnsiCodePageChoice& operator=(const AnsiCodePageChoice&) = delete;

  // Whether the thread's (CP_THREAD_ACP) and the process's (CP_ACP) are now that code page.
  bool thread() const;
  bool process() const;

 private:
  unsigned codePage_;
  unsigned savedThread_;
  unsigned savedProcess_;
};

}  // namespace support::testing
