#include "session_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::posix::session {
namespace {

bool validName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  for (const unsigned char c : name) {
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Makes the directory owner-only if it is not there, then checks whoever made it.
bool privateDirectory(const std::string& path, std::string& why) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  return ownedAndPrivate(path, why);
}

}  // namespace

bool ownedAndPrivate(const std::string& path, std::string& why) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    why = path + " is a symbolic link";
  } else if (status.st_uid != ::geteuid()) {
    why = path + " belongs to another user";
  } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = path + " is writable by others";
  } else {
    return true;
  }
  return false;
}

DirectoryChoice sessionDirectory() {
  const auto named = environment("ZELT_SESSION");
  const auto name = named.empty() ? std::string("default") : named;
  if (!validName(name)) return {std::nullopt, "ZELT_SESSION \"" + name + "\" is no session name"};

  std::string why;
  std::string base;
  const auto runtime = environment("XDG_RUNTIME_DIR");
  // A runtime directory that is not this user's own is not used; our folder inside one that is,
  // changed by someone else, refuses the session.
  if (!runtime.empty() && runtime.front() == '/' && ownedAndPrivate(runtime, why)) {
    base = runtime + "/zelt";
    if (!privateDirectory(base, why)) return {std::nullopt, why};
  } else {
    auto temp = environment("TMPDIR");
    if (temp.empty() || temp.front() != '/') temp = "/tmp";
    base = temp + "/zelt-" + std::to_string(::geteuid());
    if (!privateDirectory(base, why)) return {std::nullopt, why};
  }
  const auto path = base + "/" + name;
  if (!privateDirectory(path, why)) return {std::nullopt, why};
  return {path, ""};
}

}  // namespace platform::posix::session
