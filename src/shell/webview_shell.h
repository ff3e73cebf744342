// The desktop window: GTK 3 + WebKitGTK showing the embedded front end from memory, with
// the bridge injected at document start. Operation calls run on worker threads and are
// answered on the GTK main thread.
#pragma once

#include <string>

#include "app/app.h"
#include "core/error.h"

namespace shell {

struct Rgba {
  double red = 1, green = 1, blue = 1, alpha = 1;  // 0..1 each
};

struct WindowOptions {
  std::string title;
  int width = 0, height = 0;
  int minWidth = 0, minHeight = 0;
  bool resizable = true;
  Rgba background;
  // --automation: WebKitWebDriver may drive this window; dialogs read their answers from
  // the file in HOLLENBY_DIALOG_ANSWERS when it is set.
  bool automation = false;
};

// Runs start-up, shows the window and blocks until it closes, then runs shut-down. Fails
// only when the window cannot be shown at all.
core::Status RunWindow(app::App& app, const WindowOptions& options);

}  // namespace shell
