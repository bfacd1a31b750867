// The Windows build has no HTTP library: the one packaged for Debian is built for Linux only.
#include "web_view.h"

namespace console {

std::unique_ptr<WebView> startWebView(const WebViewOptions&, LiveState&, CommandRunner,
                                      std::ostream& diagnostics) {
  diagnostics << "this build of zelt-console has no web view; the Linux build serves it\n";
  return nullptr;
}

}  // namespace console
