// Modules: first the in-process stand-ins for DLLs, a table of named export sets that the host
// emulator (or a test) fills; then real shared libraries, found by the DLL's name ("tramlox.dll"
// is libtramlox.so) as Windows finds a DLL: in the folder set as the module directory, beside
// the program, beside the library that holds this code, then where the system looks. Both are
// loaded and freed with the same reference counting that LoadLibraryA keeps.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "module_services.h"
#include "platform.h"
#include "stand_in.h"

namespace platform {

struct ModuleObject {
  posix::ModuleExports exports;
  int loads = 0;
  bool registered = true;
  void* library = nullptr;  // a shared library's, from dlopen
};

namespace {

std::string moduleKey(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// "NAME.dll" is libname.so; a name with a slash is a path already.
std::string sharedLibraryFile(std::string name) {
  if (name.find('/') != std::string::npos) return name;
  name = moduleKey(std::move(name));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
    name.resize(name.size() - 4);
  return "lib" + name + ".so";
}

class ModuleTable {
 public:
  void add(const std::string& name, posix::ModuleExports exports) {
    std::lock_guard lock(mutex_);
    retire(moduleKey(name));
    auto module = std::make_unique<ModuleObject>();
    module->exports = std::move(exports);
    byName_[moduleKey(name)] = module.get();
    all_.push_back(std::move(module));
  }
  void remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    retire(moduleKey(name));
  }
  ModuleHandle load(const char* name) {
    std::lock_guard lock(mutex_);
    const auto found = byName_.find(moduleKey(name));
    if (found != byName_.end()) {
      ++found->second->loads;
      return found->second;
    }
    return loadSharedLibrary(name);
  }
  bool free(ModuleHandle module) {
    std::lock_guard lock(mutex_);
    if (!isLoaded(module)) return false;
    --module->loads;
    eraseIfUnused(module);
    return true;
  }
  template <typename Key>
  void* find(ModuleHandle module, const std::map<Key, void*> posix::ModuleExports::*exports,
             const Key& key) {
    std::lock_guard lock(mutex_);
    if (!isLoaded(module)) return nullptr;
    if (module->library) return ::dlsym(module->library, symbolName(key).c_str());
    const auto& table = module->exports.*exports;
    const auto found = table.find(key);
    return found == table.end() ? nullptr : found->second;
  }
  void setDirectory(const std::string& directory) {
    std::lock_guard lock(mutex_);
    directory_ = directory;
  }

 private:
  // An unregistered module that is still loaded stays usable until its last free.
  void retire(const std::string& key) {
    const auto found = byName_.find(key);
    if (found == byName_.end()) return;
    found->second->registered = false;
    eraseIfUnused(found->second);
    byName_.erase(found);
  }
  void eraseIfUnused(ModuleObject* module) {
    if (module->loads > 0 || module->registered) return;
    if (module->library) ::dlclose(module->library);
    std::erase_if(all_, [module](const auto& owned) { return owned.get() == module; });
  }

  static std::string symbolName(const std::string& name) { return name; }
  static std::string symbolName(unsigned short ordinal) { return posix::ordinalSymbol(ordinal); }

  static std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }
  std::vector<std::string> candidates(const std::string& file) const {
    if (file.find('/') != std::string::npos) return {file};
    std::vector<std::string> paths;
    if (!directory_.empty()) paths.push_back(directory_ + "/" + file);
    char program[PATH_MAX] = {};
    if (const auto length = ::readlink("/proc/self/exe", program, sizeof program - 1); length > 0) {
      paths.push_back(folderOf(std::string(program, static_cast<std::size_t>(length))) + file);
    }
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&loadModule), &self) && self.dli_fname) {
      const auto folder = folderOf(self.dli_fname);
      if (!folder.empty()) paths.push_back(folder + file);
    }
    paths.push_back(file);
    return paths;
  }

  ModuleHandle loadSharedLibrary(const char* name) {
    void* library = nullptr;
    for (const auto& path : candidates(sharedLibraryFile(name))) {
      library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library) break;
    }
    if (!library) return nullptr;
    // dlopen counts its loads of one library; so does the module, whose handle is the same for
    // every load, as an HMODULE is.
    for (const auto& owned : all_) {
      if (owned->library == library) {
        ::dlclose(library);
        ++owned->loads;
        return owned.get();
      }
    }
    if (const auto bind =
            reinterpret_cast<posix::ModuleBind>(::dlsym(library, posix::moduleBindSymbol))) {
      bind(&services());
    }
    auto module = std::make_unique<ModuleObject>();
    module->registered = false;
    module->library = library;
    module->loads = 1;
    all_.push_back(std::move(module));
    return all_.back().get();
  }

  static const posix::ModuleServices& services();
  bool isLoaded(ModuleHandle module) const {
    const bool known = std::any_of(all_.begin(), all_.end(),
                                   [module](const auto& owned) { return owned.get() == module; });
    return known && module->loads > 0;
  }

  std::mutex mutex_;
  std::map<std::string, ModuleObject*> byName_;
  std::vector<std::unique_ptr<ModuleObject>> all_;
  std::string directory_;
};

int copyTopLevelWindowsOfClass(const char* className, WindowHandle* windows, int capacity) {
  const auto found = posix::topLevelWindowsOfClass(className ? className : "");
  const auto copied =
      std::min<std::size_t>(found.size(), static_cast<std::size_t>(std::max(0, capacity)));
  std::copy_n(found.begin(), copied, windows);
  return static_cast<int>(found.size());
}

const posix::ModuleServices& ModuleTable::services() {
  static const posix::ModuleServices table{sizeof(posix::ModuleServices),
                                           registerWindowClass,
                                           createWindow,
                                           isWindow,
                                           defaultWindowProcedure,
                                           sendMessage,
                                           copyTopLevelWindowsOfClass};
  return table;
}

ModuleTable& modules() {
  static auto* table = new ModuleTable;
  return *table;
}

}  // namespace

namespace posix {
void registerModule(const std::string& name, ModuleExports exports) {
  modules().add(name, std::move(exports));
}
void unregisterModule(const std::string& name) { modules().remove(name); }
void setModuleDirectory(const std::string& directory) { modules().setDirectory(directory); }
}  // namespace posix

ModuleHandle loadModule(const char* name) { return name ? modules().load(name) : nullptr; }

void* moduleSymbol(ModuleHandle module, const char* name) {
  return name ? modules().find(module, &posix::ModuleExports::byName, std::string(name)) : nullptr;
}

void* moduleOrdinal(ModuleHandle module, unsigned short ordinal) {
  return modules().find(module, &posix::ModuleExports::byOrdinal, ordinal);
}

bool freeModule(ModuleHandle module) { return modules().free(module); }

std::string moduleFileName(const char* name) { return sharedLibraryFile(name ? name : ""); }

}  // namespace platform
