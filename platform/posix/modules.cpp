// The in-process stand-ins for DLLs: a table of named export sets that the host emulator (or a
// test) fills, loaded and freed with the same reference counting that LoadLibraryA keeps.
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform.h"
#include "stand_in.h"

namespace platform {

struct ModuleObject {
  posix::ModuleExports exports;
  int loads = 0;
  bool registered = true;
};

namespace {

std::string moduleKey(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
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
    if (found == byName_.end()) return nullptr;
    ++found->second->loads;
    return found->second;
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
    const auto& table = module->exports.*exports;
    const auto found = table.find(key);
    return found == table.end() ? nullptr : found->second;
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
    std::erase_if(all_, [module](const auto& owned) { return owned.get() == module; });
  }
  bool isLoaded(ModuleHandle module) const {
    const bool known = std::any_of(all_.begin(), all_.end(),
                                   [module](const auto& owned) { return owned.get() == module; });
    return known && module->loads > 0;
  }

  std::mutex mutex_;
  std::map<std::string, ModuleObject*> byName_;
  std::vector<std::unique_ptr<ModuleObject>> all_;
};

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
}  // namespace posix

ModuleHandle loadModule(const char* name) { return name ? modules().load(name) : nullptr; }

void* moduleSymbol(ModuleHandle module, const char* name) {
  return name ? modules().find(module, &posix::ModuleExports::byName, std::string(name)) : nullptr;
}

void* moduleOrdinal(ModuleHandle module, unsigned short ordinal) {
  return modules().find(module, &posix::ModuleExports::byOrdinal, ordinal);
}

bool freeModule(ModuleHandle module) { return modules().free(module); }

}  // namespace platform
