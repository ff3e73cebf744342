// Fuzz target for the bridge: one message as both shells hand it to App::callMessage, under
// a session chosen by the input's first byte ('0' nobody, '1' administrator, '2' cashier,
// '3' engineer, '4' staff with houses and fees). LLVMFuzzerTestOneInput is the libFuzzer entry;
// main() below is a bounded driver of its own for compilers without libFuzzer:
//
//   hollenby_fuzz [--seconds N] [--seed S] [--crashes DIR] CORPUS_DIR...
//
// It first runs every file of the corpus folders under every session (a file whose name ends
// in ".case" already starts with its session byte), then, for N seconds, random mutations of
// them: JSON-aware replacements of one value, byte edits, and operations spliced with other
// seeds' arguments. An input that crashes, trips a sanitizer, breaks an invariant of the
// reply or runs longer than 20 s is written to DIR (default: the working folder) as
// fuzz-crash-*.case; keep it in tests/fuzz/regressions/ once mended.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/operation.h"
#include "support/xlsx_bomb.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Exports are written (so the workbook writer runs too); the open dialog picks a PNG.
class FuzzDialogs final : public app::Dialogs {
 public:
  // SavePath answers with one fixed path, so repeated exports reuse a single name instead of
  // piling up files. The picture that OpenPath names is created by Harness before the first input
  // runs.
  explicit FuzzDialogs(fs::path dir) : dir_(std::move(dir)) {}
  std::string SavePath(const std::string&, const std::string&, const app::FileFilter&) override {
    return (dir_ / "export").string();
  }
  std::string OpenPath(const std::string&, const app::FileFilter&) override {
    return (dir_ / "chosen.png").string();
  }

 private:
  fs::path dir_;
};

// The App under test with its own data folder and a set of ready sessions. It is built once and
// lives through the whole run, so changes made by one input are still there for the next; only the
// session is set afresh for each input.
struct Harness {
  fs::path dir;
  std::unique_ptr<app::App> app;
  std::vector<std::optional<core::SessionUser>> sessions;

  Harness() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/hollenby-fuzz-XXXXXX";
    dir = mkdtemp(tmpl);
    // Both variables are set before the App exists, so its constructor and startup already see the
    // private folder and the fixed zone. CST-8 means eight hours ahead of UTC in POSIX notation,
    // which keeps local times independent of the machine.
    setenv("HOLLENBY_DATA_DIR", (dir / "data").c_str(), 1);
    setenv("TZ", "CST-8", 1);
    tzset();
    app = std::make_unique<app::App>();
    app->startup();
    app->setDialogs(std::make_shared<FuzzDialogs>(dir));
    std::ofstream(dir / "chosen.png") << "\x89PNG\r\n";
    must("CreateFirstAdmin", {"admin", "管理员", "admin123"});
    auto admin = app->currentSession();
    // The position in this vector is what the first byte of an input selects, so new sessions
    // belong at the end to keep the existing positions.
    sessions = {std::nullopt, admin};
    for (auto [name, role, perms] :
         {std::tuple{"cashier", "收费员", ""}, std::tuple{"engineer", "工程维修", ""},
          std::tuple{"staff", "普通员工", "houses,fees"}}) {
      // Users are created under the administrator's session, set again here before each call.
      app->setSession(admin);
      must("CreateUser", {{{"username", name},
                           {"name", std::string(name) + "名"},
                           {"role", role},
                           {"password", "secret123"},
                           {"perms", perms}}});
      // The session is put together from the same values rather than by signing in, and its id is
      // 0, not that of the created row.
      sessions.push_back(
          core::SessionUser{.id = 0, .username = name, .name = name, .role = role, .perms = perms});
    }
    // A little data, so that fuzzed ids meet real rows.
    app->setSession(admin);
    // The order matters: the later calls refer to house 1 and fee item 1, which must exist by
    // then.
    must("SaveHouse", {{{"buildingNo", "1"}, {"unitNo", "1"}, {"roomNo", "101"}, {"area", 89.5}}});
    must("SaveOwner", {{{"houseId", 1}, {"name", "张三"}, {"phone", "13800000000"}}});
    must("SaveFeeItem", {{{"name", "物业费"},
                          {"method", "按面积"},
                          {"unitPriceCents", 150},
                          {"cycle", "月"},
                          {"enabled", true}}});
    // 89.5 of area at 150 cents is 13425 cents. With 5000 received, 8425 stay open, so the record
    // is a partly paid one.
    must("SaveFeeRecord", {{{"houseId", 1},
                            {"itemId", 1},
                            {"period", "2026-10"},
                            {"receivableCents", 13425},
                            {"receivedCents", 5000},
                            {"payMethod", "现金"},
                            {"payDate", "2026-11-06"}}});
    // oddValue offers attachments/a.png, so a mutated path can also meet a file that exists.
    std::ofstream(dir / "data" / "attachments" / "a.png") << "\x89PNG\r\n";
    writeBombs(dir / "data" / "imports");
  }
  // Workbooks of a few hundred kilobytes that would unpack to far more, kept where the
  // import operations find them (tests/fuzz/regressions/import-*.case name them).
  static void writeBombs(const fs::path& imports) {
    using testing_support::SheetPart;
    using testing_support::StringsPart;
    fs::create_directories(imports);
    const std::string k(1024, 'x');
    // One shared string of 32760 characters, used by 200 cells, comes to about 6.5 million
    // characters in a single row, though the file stores the string once.
    std::string copies = R"(<row r="1">)";
    for (int i = 0; i < 200; ++i) copies += R"(<c t="s"><v>0</v></c>)";
    copies += "</row>";
    // Each file is large in its own way: 64 MiB of text in one cell, many references to one
    // string, an 8 MiB attribute, and 32 MiB of empty rows padded with spaces (6 + 1018 = 1024
    // bytes each).
    const std::pair<const char*, std::vector<testing_support::XlsxPart>> bombs[] = {
        {"bomb-cell.xlsx",
         {SheetPart(R"(<row r="1"><c t="inlineStr"><is><t>)", k, 64 * 1024,
                    "</t></is></c></row>")}},
        {"bomb-copies.xlsx",
         {StringsPart("<si><t>" + std::string(32 * 1024 - 8, 'y') + "</t></si>", "", 0, ""),
          SheetPart(copies, "", 0, "")}},
        {"bomb-attribute.xlsx", {SheetPart(R"(<row r="1"><c r=")", k, 8 * 1024, R"("/></row>)")}},
        {"bomb-ratio.xlsx", {SheetPart("", "<row/>" + std::string(1018, ' '), 32 * 1024, "")}},
    };
    for (const auto& [name, parts] : bombs)
      if (!testing_support::WriteXlsxParts((imports / name).string(), parts)) {
        std::fprintf(stderr, "fuzz set-up: %s not written\n", name);
        std::abort();
      }
  }
  // The App is shut down before its folder is deleted. The error code keeps a failed removal from
  // throwing out of a destructor. An abort does not run this, so the folder of a failed run stays
  // behind.
  ~Harness() {
    app->shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // For set-up calls only: a failure here ends the process, because fuzzing without these users
  // and rows would exercise far less than expected.
  void must(const char* op, const json& args) {
    auto r = app->call(op, args.dump());
    if (!r.ok) {
      std::fprintf(stderr, "fuzz set-up: %s failed: %s\n", op, r.error.c_str());
      std::abort();
    }
  }
};

Harness& harness() {
  // Built on first use, inside the first input's call but before its clock starts, so set-up time
  // does not count towards the 20 s limit.
  static Harness h;
  return h;
}

// The input being run, for the crash reports.
std::string current;
std::atomic<int64_t> startedAt{0};  // steady-clock seconds of the running input, 0 between
const char* crashDir = ".";

void saveCurrent() {
  char name[512];
  // The name joins the time in seconds and the process id. A second save of the same input within
  // the same second, as when broken() is followed by the SIGABRT handler, replaces the first.
  std::snprintf(name, sizeof name, "%s/fuzz-crash-%ld-%d.case", crashDir,
                static_cast<long>(time(nullptr)), static_cast<int>(getpid()));
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  // The session byte is part of current, so the saved file can be replayed as a .case without
  // changes.
  [[maybe_unused]] ssize_t n = write(fd, current.data(), current.size());
  close(fd);
  const char msg[] = "fuzz: the failing input was saved as ";
  [[maybe_unused]] ssize_t m = write(2, msg, sizeof msg - 1);
  m = write(2, name, strlen(name));
  m = write(2, "\n", 1);
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  // Saved before the abort because no SIGABRT handler is installed here in an AddressSanitizer
  // build.
  saveCurrent();
  std::abort();
}

#if !defined(__SANITIZE_ADDRESS__)
void onFatalSignal(int sig) {
  saveCurrent();
  // With the default action restored, the signal raised again ends the process once the handler
  // returns, so the caller still sees the original cause of death.
  signal(sig, SIG_DFL);
  raise(sig);
}
#endif

int64_t nowSeconds() {
  // The steady clock is not moved by changes of the system time, which could otherwise set off the
  // 20 s limit or hide a hang.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Runs one input and checks the reply. With HOLLENBY_LIBFUZZER defined, main() is left out, and
// with it the watchdog and the signal handlers installed there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no session to choose.
  if (size == 0) return 0;
  Harness& h = harness();
  // Kept in a global so that the signal handler, the watchdog and broken() can save it. The call
  // below gets a view into this string, so it must not change until the call returns.
  current.assign(reinterpret_cast<const char*>(data), size);
  // The modulus turns any byte into a valid position, so arbitrary fuzzer input needs no filter,
  // and five consecutive byte values reach all five sessions.
  h.app->setSession(h.sessions[data[0] % h.sessions.size()]);
  startedAt = nowSeconds();
  app::Reply r = h.app->callMessage(std::string_view(current).substr(1));
  // Zero tells the watchdog that nothing is running. It is cleared before the checks, which are
  // not part of the timed call.
  startedAt = 0;
  if (r.ok && !json::accept(r.result)) broken("a successful reply is not JSON");
  if (!r.ok && r.error.empty()) broken("a failure without a message");
  // An error of exactly 4096 bytes still passes.
  if (!r.ok && r.error.size() > 4096) broken("an error message longer than 4 KiB");
  return 0;
}

#ifndef HOLLENBY_LIBFUZZER
namespace {

// Values that break assumptions: extremes, wrong types, paths out of the folder, long texts.
json oddValue(std::mt19937_64& rng, const std::vector<std::string>& names) {
  static const std::vector<json> values = [] {
    std::vector<json> v = {0,
                           -1,
                           1,
                           2,
                           3,
                           INT64_MAX,
                           INT64_MIN,
                           json(UINT64_MAX),
                           9007199254740993.0,
                           1e308,
                           -0.0,
                           3.5,
                           -2147483649LL,
                           true,
                           false,
                           nullptr,
                           json::array(),
                           json::object(),
                           "",
                           " ",
                           "0",
                           "-1",
                           "1e5",
                           "abc",
                           "%",
                           "_",
                           "'",
                           "\"",
                           "\\",
                           "'; DROP TABLE house; --",
                           "2026-02-30",
                           "2026-13-01",
                           "9999-12-31",
                           "0000-00-00",
                           "2026-11-06 25:61:61",
                           "2026-11",
                           "1栋",
                           "主业主",
                           "管理员",
                           "普通员工",
                           "停用",
                           "已结清",
                           "按面积",
                           "attachments/a.png",
                           "/attachments/a.png",
                           "attachments/../hollenby.db",
                           "attachments/../../../etc/passwd",
                           "../../x.png",
                           "//etc/passwd",
                           "attachments/\u0000.png",
                           "\u00e9\u4e2d\U0001F600",
                           std::string(app::kMaxTextBytes, 'x'),
                           std::string(app::kMaxTextBytes + 1, 'x'),
                           json::array({1, 2, 3}),
                           json::array({"a", nullptr}),
                           json{{"page", -5}, {"size", INT64_MAX}}};
    // Forty arrays nested around one number, for code that walks values recursively. The two long
    // texts above lie exactly at the text limit and one byte over it.
    json deep = 1;
    for (int i = 0; i < 40; ++i) deep = json::array({deep});
    v.push_back(deep);
    return v;
  }();
  // One time in eight the value is an operation's name, a text that is valid elsewhere in a
  // message.
  if (rng() % 8 == 0) return names[rng() % names.size()];
  return values[rng() % values.size()];
}

// Every value inside j (iteratively, so any depth is fine), j itself first.
std::vector<json*> nodesOf(json& j) {
  // The list serves as its own queue: children are appended while the index moves on, so no
  // recursion is needed. Once 10000 nodes are reached no further node is opened, though the last
  // one opened may take the list past that. The pointers hold only until the document is changed.
  std::vector<json*> out{&j};
  for (size_t i = 0; i < out.size() && out.size() < 10000; ++i)
    if (out[i]->is_structured())
      for (auto& child : *out[i]) out.push_back(&child);
  return out;
}

std::string mutate(std::string s, std::mt19937_64& rng, const std::vector<std::string>& seeds,
                   const std::vector<std::string>& names) {
  // Pieces that upset a parser: lone brackets, a NUL escape, half a surrogate pair, a number too
  // large for a double and bytes that are not valid UTF-8.
  static const std::vector<std::string> tokens = {"[",    "]", "{",     "}",       "\"",
                                                  ",",    ":", "\\",    "\\u0000", "\\ud800",
                                                  "null", "-", "1e999", "\xff",    "\xc3"};
  // Parsed without exceptions. A message that an earlier round has broken comes back as discarded,
  // and the cases below then fall through to the byte edits.
  json j = json::parse(s, nullptr, false);
  // Out of six, two draws replace a value, one changes the operation, one changes a key and two go
  // straight to the byte edits.
  switch (rng() % 6) {
    case 0:
    case 1:  // one value replaced
      if (!j.is_discarded()) {
        // The first node is the document itself, so at times the whole message becomes one odd
        // value.
        auto nodes = nodesOf(j);
        *nodes[rng() % nodes.size()] = oddValue(rng, names);
        return j.dump();
      }
      break;
    case 2:  // another operation with these arguments
      if (j.is_object()) {
        j["op"] = names[rng() % names.size()];
        if (rng() % 2) {
          // Half the time the arguments come from another seed, so an operation also meets
          // well-formed arguments meant for a different one.
          json other = json::parse(seeds[rng() % seeds.size()], nullptr, false);
          if (other.is_object() && other.contains("args")) j["args"] = other["args"];
        }
        return j.dump();
      }
      break;
    case 3:  // a key removed or added
      if (!j.is_discarded()) {
        auto nodes = nodesOf(j);
        json* n = nodes[rng() % nodes.size()];
        // An empty object cannot lose a key, so it always gains one. There are only four names, k0
        // to k3, so repeated rounds may also overwrite an earlier addition. A plain value is left
        // as it is.
        if (n->is_object() && !n->empty() && rng() % 2) {
          auto it = n->begin();
          std::advance(it, rng() % n->size());
          n->erase(it);
        } else if (n->is_object()) {
          (*n)["k" + std::to_string(rng() % 4)] = oddValue(rng, names);
        } else if (n->is_array()) {
          n->push_back(oddValue(rng, names));
        }
        return j.dump();
      }
      break;
    default: break;
  }
  // Byte edits.
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    // The position may be one past the end, where a token is appended; the other edits need an
    // existing byte and do nothing there.
    size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0: s.insert(at, tokens[rng() % tokens.size()]); break;
      case 1:
        if (at < s.size()) s[at] = static_cast<char>(rng());
        break;
      case 2:
        if (at < s.size()) s.erase(at, 1 + rng() % 8);
        break;
      default:
        // Repeats up to 16 bytes in place, which can double a key, a digit or a bracket.
        if (at < s.size()) s.insert(at, s.substr(at, 1 + rng() % 16));
        break;
    }
  }
  return s;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int runOne(char session, const std::string& message) {
  std::string input = session + message;
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

// Reads the options, installs the crash handling, loads the corpus, replays it and then mutates
// until the time is up. It returns 0 after a run without failure and 2 when no seed was found; a
// failing input ends the process by a signal.
int main(int argc, char** argv) {
  int seconds = 0;
  // A random seed unless --seed is given; the summary prints it so that a run can be started again
  // with the same one.
  uint64_t seed = std::random_device{}();
  std::vector<fs::path> dirs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--crashes" && i + 1 < argc) {
      crashDir = argv[++i];
    } else {
      // Anything not recognised is taken for a corpus folder, including an option that is missing
      // its value.
      dirs.emplace_back(a);
    }
  }
#if !defined(__SANITIZE_ADDRESS__)
  // A stack overflow needs a stack of its own to report from.
  static std::vector<char> altStack(1 << 16);
  // The alternate stack belongs to the calling thread only, here the main thread, which runs the
  // inputs. The vector is static because the memory must last as long as the handlers.
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
#else
  // AddressSanitizer keeps its own signal handlers, whose reports would be lost if they were
  // replaced, so only the saving of the input is hooked in.
  __sanitizer_set_death_callback(saveCurrent);
#endif
  std::thread([] {  // a call that never returns is a fault as well
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      int64_t t = startedAt;
      // Times are whole seconds checked once a second, so a hang is reported when the difference
      // reads 21. The thread is detached and runs until the process ends.
      if (t && nowSeconds() - t > 20) broken("one call ran longer than 20 s");
    }
  })
      .detach();

  std::vector<std::string> seeds;
  std::vector<std::string> cases;
  for (const auto& d : dirs) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(d))
      if (e.is_regular_file()) files.push_back(e.path());
    // Directory order is unspecified, and the mutations pick seeds by position, so sorting is
    // needed for one --seed to give the same sequence of inputs again.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      // Files with other extensions are ignored. Cases are only replayed as they are; the
      // mutations start from the .json seeds.
      if (f.extension() == ".case") cases.push_back(readAll(f));
      if (f.extension() == ".json") seeds.push_back(readAll(f));
    }
  }
  // Mutation picks a seed by modulus, which needs at least one, so a corpus holding only .case
  // files is refused too.
  if (seeds.empty()) {
    std::fprintf(stderr,
                 "usage: hollenby_fuzz [--seconds N] [--seed S] [--crashes DIR] CORPUS_DIR...\n");
    return 2;
  }
  std::vector<std::string> names;
  for (const auto& op : app::Operations()) names.push_back(op.name);

  // Taken before the replay, so the replay uses up part of --seconds. With the default of 0 only
  // the corpus is run.
  auto begin = std::chrono::steady_clock::now();
  long runs = 0;
  for (const auto& c : cases) {
    // Passed on unchanged, since a case already starts with its session byte.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    ++runs;
  }
  for (const auto& s : seeds)
    for (char session : {'0', '1', '2', '3', '4'}) {
      runOne(session, s);
      ++runs;
    }
  std::mt19937_64 rng(seed);
  auto deadline = begin + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string m = seeds[rng() % seeds.size()];
    // One to three rounds on the same message, so a later edit can build on an earlier one, such
    // as a byte edit inside a value just replaced.
    int rounds = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < rounds; ++i) m = mutate(std::move(m), rng, seeds, names);
    runOne(static_cast<char>('0' + rng() % 5), m);
    ++runs;
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf(
      "fuzz: %ld calls (%zu seeds, %zu regression cases) in %.1f s, seed %llu, no failure\n", runs,
      seeds.size(), cases.size(), took, static_cast<unsigned long long>(seed));
  return 0;
}
#endif
