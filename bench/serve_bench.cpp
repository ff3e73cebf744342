// Serve-mode round trips: the real `hollenby --serve` started as a child on the benchmark's
// data folder, signed in over HTTP, then a small reply (ListHouses page 1) and a large one
// (ListArrears) timed over one kept-alive connection, as the browser sends them (its
// Accept-Encoding included), beside the same call through App::call in this process.
#include "serve_bench.h"

#ifdef HOLLENBY_BENCH_SERVE

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "core/store.h"
#include "figures.h"

// Spawns the server as a child process, scrapes its port and token from the first line it prints,
// and times calls through one HTTP client. Child carries that port and token to the client and
// stops the process when BenchServe returns, by whichever path. The order matters: backups are
// counted before the spawn, the wait for a new one comes before any timing, and Login comes before
// the timed calls. Each series of samples goes through summarise and print, which also hands the
// median to Record.
extern char** environ;

namespace fs = std::filesystem;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Child {
  pid_t pid = -1;
  int port = 0;
  std::string token;
  ~Child() {
    // With a pid of -1, kill would signal every process this user may signal, and with 0 its own
    // process group, so a child that never started must stop here.
    if (pid <= 0) return;
    // The wait after SIGTERM reaps the child and blocks until it has ended, so it no longer uses
    // the data folder once BenchServe has returned.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

// Starts `binary --serve --port 0` and reads its address line.
bool startServe(const std::string& binary, Child& c) {
  int out[2];
  if (pipe(out) != 0) return false;
  // These actions run in the child: its stdout becomes the pipe's write end, and its copy of the
  // read end is closed.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  // posix_spawn wants a null-terminated array of non-const pointers but does not write through
  // them, hence the casts. Port 0 leaves the choice of port open, so the real one is read from the
  // output below.
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("--serve"),
                          const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
  int rc = posix_spawn(&c.pid, binary.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end before reading. Otherwise a child that died without
  // printing a newline would never give end of file, and the read would block forever.
  close(out[1]);
  if (rc != 0) {
    // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling some
    // other process.
    c.pid = -1;
    close(out[0]);
    return false;
  }
  // Read a byte at a time up to the first newline or end of file, so the call returns as soon as
  // the line is complete.
  std::string line;
  char ch = 0;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  close(out[0]);
  std::smatch m;
  static const std::regex kLine(R"(127\.0\.0\.1:(\d+)/#token=([A-Za-z0-9_-]+))");
  // The child is already running here, but its pid is set, so the caller's Child still stops it.
  if (!std::regex_search(line, m, kLine)) return false;
  c.port = std::stoi(m[1]);
  c.token = m[2];
  return true;
}

struct Times {
  double best = 0, median = 0, p90 = 0, worst = 0;
  int over30 = 0;
};

// Takes a copy because it sorts, and needs at least one sample. With 200 samples the median is
// t[100] and p90 is t[180]; with 5 they are t[2] and t[4], so p90 is then the worst one.
Times summarise(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  Times s{
      .best = t.front(), .median = t[t.size() / 2], .p90 = t[t.size() * 9 / 10], .worst = t.back()};
  s.over30 = static_cast<int>(std::count_if(t.begin(), t.end(), [](double x) { return x > 30; }));
  return s;
}

void print(const char* name, const Times& s) {
  std::printf("  %-44s best %8.3f  median %8.3f  p90 %8.3f  max %8.3f ms  (>30 ms: %d)\n", name,
              s.best, s.median, s.p90, s.worst, s.over30);
  Record(std::string(name) + " (median)", s.median, 0);
}

}  // namespace

void BenchServe(app::App& a, const std::string& binary, int runs) {
  // The child's start-up backup runs on a thread of its own after it answers; it is waited
  // for (its file appears in backup/) so that nothing is timed while it reads the database.
  const char* data = std::getenv("HOLLENBY_DATA_DIR");
  fs::path backups = fs::path(data ? data : "") / "backup";
  // The error_code overload turns a missing folder into an empty walk, which counts as 0 instead
  // of throwing.
  auto countBackups = [&] {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(backups, ec))
      n += e.path().extension() == ".db" && e.path().filename().string().starts_with("hollenby-");
    return n;
  };
  // Taken before the spawn, so that the child's own backup shows up as a change in the count.
  int before = countBackups();
  Child child;
  auto t0 = Clock::now();
  if (!startServe(binary, child)) {
    std::printf("serve mode: could not start %s (build it first: make build)\n", binary.c_str());
    return;
  }
  double answering = msSince(t0);
  // A server database has no start-up backup of the program's.
  auto store = a.db();
  bool file = store && (*store)->engine() == core::sql::Engine::SQLite;
  // Polls every 20 ms, for at most 120 seconds counted from the spawn.
  while (file && countBackups() == before && msSince(t0) < 120000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (file)
    std::printf(
        "serve mode: %s answering after %.0f ms, its start-up backup written after %.0f ms\n",
        binary.c_str(), answering, msSince(t0));
  else
    std::printf("serve mode: %s answering after %.0f ms\n", binary.c_str(), answering);
  httplib::Client cli("127.0.0.1", child.port);
  // Without keep-alive each sample would also pay for a new connection.
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);  // as the browser does
  cli.set_read_timeout(60, 0);
  const httplib::Headers browser = {{"X-Hollenby-Token", child.token},
                                    {"Accept-Encoding", "gzip, deflate, br, zstd"}};
  const httplib::Headers plainHeaders = {{"X-Hollenby-Token", child.token}};
  // Overwritten by each successful post, so it describes the latest reply.
  std::string encoding;
  // Sends one call and returns its size on the wire, or 0 on failure. The args are spliced in as
  // they are and must be a JSON array: ListHouses with [{"page":1}] becomes
  // {"op":"ListHouses","args":[{"page":1}]}.
  auto post = [&](const httplib::Headers& h, const std::string& op, const std::string& args) {
    auto res = cli.Post("/api/call", h, R"({"op":")" + op + R"(","args":)" + args + "}",
                        "application/json");
    // Three failures are told apart from success: no reply at all, an HTTP error status, and a
    // reply of 200 whose body does not report ok.
    if (!res || res->status != 200 || res->body.find(R"("ok":true)") == std::string::npos) {
      std::fprintf(
          stderr, "serve %s failed: %s\n", op.c_str(),
          res ? res->body.substr(0, 200).c_str() : httplib::to_string(res.error()).c_str());
      // The explicit type matters: a lambda's return statements must all deduce the same type,
      // here size_t.
      return size_t{0};
    }
    // What crossed the wire: the declared length of a compressed body, else the body.
    encoding = res->get_header_value("Content-Encoding");
    std::string length = res->get_header_value("Content-Length");
    return length.empty() ? res->body.size() : static_cast<size_t>(std::stoull(length));
  };
  if (post(plainHeaders, "Login", R"(["admin","admin123"])") == 0) return;

  // Returns the size of the last reply, which the summary at the end prints.
  auto timeOver = [&](const char* name, const httplib::Headers& h, const char* op,
                      const std::string& args, int n) {
    std::vector<double> t;
    size_t bytes = 0;
    for (int i = 0; i < n; ++i) {
      auto s = Clock::now();
      bytes = post(h, op, args);
      t.push_back(msSince(s));
    }
    print(name, summarise(t));
    return bytes;
  };
  // Samples and summarises as timeOver does but without HTTP, so the gap between the two lines is
  // the cost of the round trip.
  auto timeIn = [&](const char* name, const char* op, const std::string& args, int n) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
      auto s = Clock::now();
      (void)a.call(op, args);
      t.push_back(msSince(s));
    }
    print(name, summarise(t));
  };
  const std::string page1 = R"([{"page":1,"size":20}])";
  timeIn("ListHouses page 1, App::call", "ListHouses", page1, 200);
  size_t small =
      timeOver("ListHouses page 1, HTTP (browser headers)", browser, "ListHouses", page1, 200);
  timeOver("ListHouses page 1, HTTP (no compression)", plainHeaders, "ListHouses", page1, 200);
  timeIn("Bootstrap, App::call", "Bootstrap", "[]", 200);
  timeOver("Bootstrap, HTTP (browser headers)", browser, "Bootstrap", "[]", 200);
  // The large reply follows the caller's run count, with five samples as the least.
  int n = std::max(runs, 5);
  timeIn("ListArrears, App::call", "ListArrears", "[{}]", n);
  size_t large = timeOver("ListArrears, HTTP (browser headers)", browser, "ListArrears", "[{}]", n);
  // Must be read before the uncompressed series below, whose replies overwrite it. A reply without
  // the header was sent as it is, which HTTP calls identity.
  std::string largeEncoding = encoding.empty() ? "identity" : encoding;
  size_t raw =
      timeOver("ListArrears, HTTP (no compression)", plainHeaders, "ListArrears", "[{}]", n);
  std::printf(
      "  reply sizes: ListHouses %zu bytes; ListArrears %.1f MB as sent to the browser "
      "(%s), %.1f MB uncompressed\n",
      small, large / 1e6, largeEncoding.c_str(), raw / 1e6);
}

}  // namespace bench

#else

#include <cstdio>

namespace bench {
// Same signature as the measuring version, so callers build and link without a condition of their
// own.
void BenchServe(app::App&, const std::string&, int) {
  std::printf("serve mode: not measured (this build has no serve shell)\n");
}
}  // namespace bench

#endif
