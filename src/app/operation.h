// The operation table: every bound operation is declared once, with its name, guard,
// argument names and typed handler. App::call, the bridge script, the front end's generated
// api modules, the guard tests and the docs all read this table.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/app.h"
#include "app/codec.h"
#include "app/signature.h"

namespace app {

enum class GuardKind { None, Login, Admin, Read, Write };

struct Guard {
  GuardKind kind = GuardKind::None;
  std::string page;  // for Read and Write; "a|b" lets any one of the pages do
};

inline Guard none() {
  return {GuardKind::None, ""};
}
inline Guard login() {
  return {GuardKind::Login, ""};
}
inline Guard admin() {
  return {GuardKind::Admin, ""};
}
inline Guard read(std::string page) {
  return {GuardKind::Read, std::move(page)};
}
inline Guard write(std::string page) {
  return {GuardKind::Write, std::move(page)};
}

// What a handler gets: the App, the guard's copy of the signed-in user (empty for none),
// and the store (null for operations declared with usesStore = false).
struct Ctx {
  App& app;
  core::SessionUser user;
  core::Store* store = nullptr;
};

struct Operation {
  std::string name;
  Guard guard;
  std::vector<std::string> args;
  bool usesStore = true;  // false: the handler checks db() itself, if at all
  std::function<Reply(Ctx&, const json& args)> run;
  bool alone = false;  // true: runs while no other call runs (App::call)
  std::string area;    // its module: src/app/api_<area>.cpp, frontend/src/api/<area>.js
  Signature (*describe)(TypeNames&) = nullptr;  // the front-end types of args and answer
};

// The whole table, built once.
const std::vector<Operation>& Operations();
const Operation* FindOperation(std::string_view name);

// "…/src/app/api_fee_item.cpp" -> "fee_item"
std::string areaOf(std::string_view file);

// The replies of a handler's result, built outside the template so each api file does not
// compile the JSON writer again (operations.cpp).
Reply okReply(const json& value);
Reply okText(std::string text);  // the result already written as JSON text
Reply errorReply(const core::Error& e);
// r, after writing an Internal failure of operation `op` to the diagnostic log: its detail
// (SQLite's text, the statement's first line), else its message; never the arguments.
Reply diagnosed(const App& app, std::string_view op, Reply r);

namespace detail {

template <class T>
struct Handler : Handler<decltype(&T::operator())> {};
template <class C, class R, class... A>
struct Handler<R (C::*)(Ctx&, A...) const> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};

template <class T>
std::string resultText(const core::Result<T>& r) {
  return toJsonText(*r);
}
inline std::string resultText(const core::Status&) {
  return "null";
}

template <class Tuple, size_t... I>
Tuple decodeArgs(const json& args, const std::vector<std::string>& names,
                 std::index_sequence<I...>) {
  Tuple t;
  static const json null = nullptr;
  ((decode(I < args.size() ? args[I] : null, std::get<I>(t), I < names.size() ? names[I] : "?")),
   ...);
  return t;
}

}  // namespace detail

// Builds the table; each api_*.cpp adds its module's rows through it.
class OperationTable {
 public:
  // f is (Ctx&, A...) -> core::Result<T> or core::Status; A are decoded from the
  // positional arguments named in argNames.
  // The row's area is the file that adds it: src/app/api_<area>.cpp.
  template <class F>
  void add(std::string name, Guard guard, std::vector<std::string> argNames, F f,
           bool usesStore = true, std::source_location at = std::source_location::current()) {
    using H = detail::Handler<F>;
    using Args = typename H::Args;
    auto names = argNames;
    ops_.push_back(Operation{
        std::move(name), std::move(guard), std::move(argNames), usesStore,
        [f, names](Ctx& ctx, const json& args) -> Reply {
          Args decoded = detail::decodeArgs<Args>(
              args, names, std::make_index_sequence<std::tuple_size_v<Args>>{});
          auto r =
              std::apply([&](auto&&... a) { return f(ctx, std::move(a)...); }, std::move(decoded));
          if (!r) return errorReply(r.error());
          return okText(detail::resultText(r));
        },
        false, areaOf(at.file_name()),
        [](TypeNames& n) {
          return detail::describe<typename H::Result>(n, static_cast<Args*>(nullptr));
        }});
  }
  // The row added last runs alone: App::call waits for the calls in flight and holds new
  // ones back until it has finished (a restore swaps the database under every operation).
  void runsAlone() { ops_.back().alone = true; }
  std::vector<Operation> take() { return std::move(ops_); }

 private:
  std::vector<Operation> ops_;
};

// Module registration, called in order by Operations().
void addUserOperations(OperationTable& t);
void addAccessOperations(OperationTable& t);
void addDictOperations(OperationTable& t);
void addLogOperations(OperationTable& t);
void addAttachmentOperations(OperationTable& t);
void addFeeItemOperations(OperationTable& t);
void addFeeOperations(OperationTable& t);
void addArrearsOperations(OperationTable& t);
void addPaymentOperations(OperationTable& t);
void addHouseOperations(OperationTable& t);
void addParkingOperations(OperationTable& t);
void addVehicleOperations(OperationTable& t);
void addMeterOperations(OperationTable& t);
void addLedgerOperations(OperationTable& t);
void addDashboardOperations(OperationTable& t);
void addReportOperations(OperationTable& t);
void addWorkOrderOperations(OperationTable& t);
void addVisitorOperations(OperationTable& t);
void addNoticeOperations(OperationTable& t);
void addImportOperations(OperationTable& t);
void addBackupOperations(OperationTable& t);

}  // namespace app
