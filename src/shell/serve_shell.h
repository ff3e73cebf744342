// Serve mode: the embedded front end and App::call over HTTP on 127.0.0.1 only, for a
// browser on the same machine and the UI tests. No GTK, no display.
//
//   POST /api/call    {"op": NAME, "args": [...]}  -> {"ok": true, "result": ...} or
//                                                     {"ok": false, "error": TEXT}
//   POST /api/upload  the picked file's bytes, its name in X-Hollenby-File-Name
//                     (percent-encoded)             -> the same envelope (Attachment or null)
//
// Everything under /api/ needs X-Hollenby-Token (else 401, nothing runs); every request
// needs Host 127.0.0.1:PORT or localhost:PORT (else 403); no CORS headers are ever sent.
#pragma once

#include <functional>
#include <string>

#include "app/app.h"
#include "core/error.h"

namespace shell {

struct ServeOptions {
  int port = 0;  // 0 picks a free port
  // Called once listening, with the address line to print.
  std::function<void(const std::string& line)> onListening;
};

// Runs start-up, listens and serves until SIGINT or SIGTERM, then runs shut-down.
core::Status RunServe(app::App& app, const ServeOptions& options);

// index.html with the serve bridge as a classic script at the top of <head>, so it runs
// before the page's module script.
std::string InjectBridge(std::string_view html, std::string_view script);

}  // namespace shell
