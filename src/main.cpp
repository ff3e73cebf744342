// Process entry: the desktop window by default, `--automation` for WebKitWebDriver, or
// `--serve [--port N]` for a browser on this machine; `--database postgresql://...` keeps the
// data on a PostgreSQL server instead of the data folder's file (as HOLLENBY_DATABASE_URL
// does); `--version` prints the version and
// exits without opening a display or the data folder. Nothing else is printed apart from
// the serve address line and a fatal "Error: ..." line.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "shell/serve_shell.h"
#include "shell/webview_shell.h"

namespace {

struct Mode {
  bool serve = false;
  bool automation = false;
  bool version = false;
  int port = 0;
  std::string database;
};

std::optional<int> parsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

core::Result<Mode> parseArgs(int argc, char** argv) {
  Mode mode;
  bool portGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--serve") {
      mode.serve = true;
    } else if (arg == "--automation") {
      mode.automation = true;
    } else if (arg == "--version") {
      mode.version = true;
    } else if (arg == "--database" || arg.starts_with("--database=")) {
      std::string_view value;
      if (arg == "--database") {
        if (i + 1 >= argc) return core::fail("参数 --database 缺少数据库地址");
        value = argv[++i];
      } else {
        value = arg.substr(11);
      }
      if (!value.starts_with("postgresql://") && !value.starts_with("postgres://"))
        return core::fail("数据库地址应以 postgresql:// 开头");
      mode.database = value;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string_view value;
      if (arg == "--port") {
        if (i + 1 >= argc) return core::fail("参数 --port 缺少端口号");
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      auto port = parsePort(value);
      if (!port) return core::fail("端口号无效：" + std::string(value));
      mode.port = *port;
      portGiven = true;
    } else {
      return core::fail("未知的参数：" + std::string(arg));
    }
  }
  if (portGiven && !mode.serve) return core::fail("参数 --port 只能与 --serve 一起使用");
  if (mode.serve && mode.automation) return core::fail("--serve 与 --automation 不能同时使用");
  return mode;
}

shell::WindowOptions windowOptions(bool automation) {
  shell::WindowOptions o;
  o.title = "筑邻 Hollenby";
  o.width = 1280;
  o.height = 820;
  o.minWidth = 1120;
  o.minHeight = 700;
  o.resizable = true;
  // Opaque page colour, so nothing flashes white before the page paints.
  o.background = {244 / 255.0, 246 / 255.0, 249 / 255.0, 1.0};
  o.automation = automation;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // Without TZ the C library looks at /etc/localtime again on every local-time conversion;
  // naming the same file reads it once (before any thread starts).
  if (const char* tz = std::getenv("TZ"); tz == nullptr) setenv("TZ", ":/etc/localtime", 1);
  auto mode = parseArgs(argc, argv);
  core::Status status;
  if (!mode) {
    status = std::unexpected(mode.error());
  } else if (mode->version) {
    std::printf("筑邻 Hollenby %s\n", HOLLENBY_VERSION);
  } else {
    if (!mode->database.empty()) setenv("HOLLENBY_DATABASE_URL", mode->database.c_str(), 1);
    app::App application;
    if (mode->serve) {
      shell::ServeOptions options;
      options.port = mode->port;
      options.onListening = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      };
      status = shell::RunServe(application, options);
    } else {
      status = shell::RunWindow(application, windowOptions(mode->automation));
    }
  }
  if (!status) {
    std::fprintf(stderr, "Error: %s\n", status.error().message.c_str());
    return 1;
  }
  return 0;
}
