#include "shell/serve_shell.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/attachment.h"
#include "core/import.h"
#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/file_dialogs.h"
#include "shell/serve_guard.h"

namespace shell {

namespace {

constexpr const char* kTokenHeader = "X-Hollenby-Token";
constexpr const char* kFileNameHeader = "X-Hollenby-File-Name";
constexpr const char* kJson = "application/json; charset=utf-8";
// Uploads above their own limit (an attachment's, an import's) still arrive whole, so the app
// answers with its own size message; anything far beyond is refused before it is read, with
// that same message.
constexpr size_t kMaxBody = 64u << 20;
// A call carries a few records of short texts; 4 MiB is far beyond any, even with every
// text at its 64 KiB limit.
constexpr size_t kMaxCallBody = 4u << 20;
constexpr const char* kCallTooLarge = "调用请求过大，最多 4 MB";

// One thread per connection: operations run concurrently, each on its own thread.
class ThreadPerTask final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mu_);
      ++running_;
    }
    std::thread([this, fn = std::move(fn)] {
      fn();
      std::lock_guard lock(mu_);
      if (--running_ == 0) idle_.notify_all();
    }).detach();
  }
  void shutdown() override {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;
};

void reply(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, kJson);
}

// A request refused before it reaches the app.
void refuse(httplib::Response& res, int status, std::string_view message) {
  reply(res, status, ReplyEnvelope(false, "", message, "Invalid"));
}

std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class Server {
 public:
  Server(app::App& app, std::string token) : app_(app), token_(std::move(token)) {}
  void routes(httplib::Server& svr);
  int port = 0;

 private:
  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res);
  void call(const httplib::Request& req, httplib::Response& res);
  void upload(const httplib::Request& req, httplib::Response& res);
  void asset(const httplib::Request& req, httplib::Response& res);

  app::App& app_;
  std::string token_;
  std::string index_;  // index.html with the bridge, built once
};

httplib::Server::HandlerResponse Server::guard(const httplib::Request& req,
                                               httplib::Response& res) {
  using R = httplib::Server::HandlerResponse;
  if (!HostAllowed(req.get_header_value("Host"), port)) {
    refuse(res, 403, "拒绝访问：请求的主机名不正确");
    return R::Handled;
  }
  if (!req.path.starts_with("/api/")) return R::Unhandled;
  if (!TokenMatches(req.get_header_value(kTokenHeader), token_)) {
    refuse(res, 401, "访问令牌无效，请使用启动时显示的地址打开");
    return R::Handled;
  }
  if (!OriginAllowed(req.get_header_value("Origin"), port)) {
    refuse(res, 403, "拒绝访问：请求来自其他网站");
    return R::Handled;
  }
  // Refused on the declared length, before the body is read.
  uint64_t length = req.get_header_value<uint64_t>("Content-Length");
  if (req.path == "/api/call" && length > kMaxCallBody) {
    refuse(res, 413, kCallTooLarge);
    return R::Handled;
  }
  if (length > kMaxBody) {  // the upload's own limit, the import's or the attachment's
    bool import = req.get_header_value("X-Hollenby-Upload-Kind") == "import";
    refuse(res, 413, import ? core::ImportTooLarge() : core::AttachmentTooLarge());
    return R::Handled;
  }
  return R::Unhandled;
}

void Server::call(const httplib::Request& req, httplib::Response& res) {
  if (req.body.size() > kMaxCallBody) {  // a chunked body has no length for guard() to check
    refuse(res, 413, kCallTooLarge);
    return;
  }
  app::Reply r = app_.callMessage(req.body);
  reply(res, r.malformed ? 400 : 200, ReplyEnvelope(r));
}

void Server::upload(const httplib::Request& req, httplib::Response& res) {
  std::string name = percentDecode(req.get_header_value(kFileNameHeader));
  if (name.empty()) {  // the picker was cancelled
    reply(res, 200, ReplyEnvelope(app::Reply{.ok = true}));
    return;
  }
  app::Reply r =
      req.get_header_value("X-Hollenby-Upload-Kind") == "import"
          ? app_.uploadImportBytes(name, req.body, req.get_header_value("X-Hollenby-Import-Kind"))
          : app_.uploadAttachmentBytes(name, req.body);
  reply(res, 200, ReplyEnvelope(r));
}

void Server::asset(const httplib::Request& req, httplib::Response& res) {
  const EmbeddedFile* file = FindAsset(req.path);
  if (!file) {
    res.status = 404;
    res.set_content("Not Found", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Referrer-Policy", "no-referrer");
  std::string mime(MimeType(file->path));
  if (file->path == "/index.html") {
    res.set_header("Cache-Control", "no-store");
    res.set_content(index_, mime.c_str());
  } else {
    res.set_content(std::string(file->bytes()), mime.c_str());
  }
}

void Server::routes(httplib::Server& svr) {
  if (const EmbeddedFile* index = FindAsset("/index.html"))
    index_ = InjectBridge(index->bytes(), BridgeScript(BridgeKind::Serve));
  svr.set_pre_routing_handler([this](const auto& req, auto& res) { return guard(req, res); });
  svr.Post("/api/call", [this](const auto& req, auto& res) { call(req, res); });
  svr.Post("/api/upload", [this](const auto& req, auto& res) { upload(req, res); });
  svr.Get(".*", [this](const auto& req, auto& res) { asset(req, res); });
  svr.set_error_handler([](const auto&, auto& res) {
    if (res.body.empty()) res.set_content("", "text/plain");
  });
}

}  // namespace

std::string InjectBridge(std::string_view html, std::string_view script) {
  std::string tag = "<script>";
  tag += script;
  tag += "</script>";
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  size_t head = lower.find("<head");
  size_t at = head == std::string::npos ? std::string::npos : lower.find('>', head);
  std::string out(html);
  if (at == std::string::npos) return tag + out;
  out.insert(at + 1, tag);
  return out;
}

namespace {

// Self-pipe: a signal may land on any thread (libraries start their own), so the handler
// only writes a byte and the main thread waits for it.
int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(stopPipe[1], &byte, 1);
}

void waitForStop() {
  char byte = 0;
  while (read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

core::Status RunServe(app::App& app, const ServeOptions& options) {
  if (pipe(stopPipe) != 0) return core::fail("无法启动本地服务");
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto token = NewToken();
  if (!token) return std::unexpected(token.error());

  app.startup();
  app.setDialogs(std::make_shared<ExportDialogs>([&app] { return app.dataDir(); }));

  httplib::Server svr;
  svr.new_task_queue = [] { return new ThreadPerTask; };
  svr.set_payload_max_length(kMaxBody);
  svr.set_keep_alive_timeout(2);
  // Headers and body go out as separate writes: without TCP_NODELAY, Nagle's algorithm holds
  // the body back until the client's delayed ACK of the headers, some 40 ms per small reply on
  // a kept-alive connection. Set before binding: it is applied to the listening socket, and
  // the accepted connections inherit it.
  svr.set_tcp_nodelay(true);
  Server server(app, *token);
  int port = options.port;
  if (port == 0) {
    port = svr.bind_to_any_port("127.0.0.1");
    if (port < 0) {
      app.shutdown();
      return core::fail("无法在 127.0.0.1 上监听端口");
    }
  } else if (!svr.bind_to_port("127.0.0.1", port)) {
    app.shutdown();
    return core::fail("无法在 127.0.0.1 上监听端口 " + std::to_string(port));
  }
  server.port = port;
  server.routes(svr);

  if (options.onListening)
    options.onListening("Hollenby serving at http://127.0.0.1:" + std::to_string(port) +
                        "/#token=" + *token);

  bool listened = true;
  std::thread listener([&] {
    listened = svr.listen_after_bind();
    onStopSignal(0);  // wakes the wait below when listening ended on its own
  });
  waitForStop();
  svr.stop();
  listener.join();
  app.setDialogs(nullptr);
  app.shutdown();
  if (!listened) return core::fail("本地服务意外停止");
  return {};
}

}  // namespace shell
