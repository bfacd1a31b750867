// Where a session of processes lives, and whether this process may trust it (see
// session_layout.h): the directory is found from the environment, made owner-only, and refused
// when another user could have made or changed it.
#pragma once

#include <optional>
#include <string>

namespace platform::posix::session {

// The session's directory, made if need be; nothing, with the reason, when it is refused.
struct DirectoryChoice {
  std::optional<std::string> path;
  std::string refusal;
};
DirectoryChoice sessionDirectory();

// Whether a directory or file (not followed if a link) is this user's alone to change.
bool ownedAndPrivate(const std::string& path, std::string& why);

}  // namespace platform::posix::session
