// The host's libraries carry a static copy of the C++ runtime, which sets aside an emergency
// exception buffer as it loads and keeps it for the process's life: a library loaded and freed
// at every connect would leave one behind each time. The runtime's own release call gives it
// back as the library unloads.
namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

namespace {

struct RuntimeRelease {
  ~RuntimeRelease() { __gnu_cxx::__freeres(); }
} const releaseOnUnload;

}  // namespace
