// Writes the front end's api modules from the operation table: one module per area
// (frontend/src/api/<area>.js) with one function per operation, called with its arguments
// by name, and the JSDoc typedefs of the records it sends and answers, taken from the
// records' HOLLENBY_FIELDS; records that several areas use go to records.js.
//   hollenby_api_modules <folder>     (`make api` writes frontend/src/api)
// The build's frontend_api_modules test writes them to a folder of its own and compares.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/operation.h"

namespace {

constexpr const char* kHead =
    "// Generated from the back end's operation table by `make api`: do not edit. The build's\n"
    "// frontend_api_modules test fails when this file and the table differ.\n";
constexpr const char* kShared = "records";

struct Op {
  const app::Operation* op;
  app::Signature sig;
};

// The guard as the table writes it: "Guard: write(houses|fees)."
std::string guardText(const app::Guard& g) {
  switch (g.kind) {
    case app::GuardKind::None: return "Guard: none (also before sign-in).";
    case app::GuardKind::Login: return "Guard: login.";
    case app::GuardKind::Admin: return "Guard: admin.";
    case app::GuardKind::Read: return "Guard: read(" + g.page + ").";
    case app::GuardKind::Write: return "Guard: write(" + g.page + ").";
  }
  return "";
}

// The record names a type text mentions.
std::set<std::string> namesIn(const std::string& type, const std::set<std::string>& records) {
  static const std::regex word("[A-Za-z_][A-Za-z0-9_]*");
  std::set<std::string> out;
  for (std::sregex_iterator it(type.begin(), type.end(), word), end; it != end; ++it)
    if (records.contains(it->str())) out.insert(it->str());
  return out;
}

std::string typedefText(const app::RecordType& r) {
  std::string s = "/**\n";
  if (!r.generic.empty()) s += " * @template " + r.generic + "\n";
  s += " * @typedef {object} " + r.name + "\n";
  const bool optional = !r.answered;  // only ever sent: every key may be left out
  for (const auto& f : r.fields)
    s += " * @property {" + f.type + "} " + (optional ? "[" + f.key + "]" : f.key) + "\n";
  return s + " */\n";
}

std::string importText(const app::RecordType& r, const std::string& from) {
  std::string type = "import('./" + from + ".js')." + r.name;
  if (r.generic.empty()) return "/** @typedef {" + type + "} " + r.name + " */\n";
  return "/**\n * @template " + r.generic + "\n * @typedef {" + type + "<" + r.generic + ">} " +
         r.name + "\n */\n";
}

std::string functionText(const Op& o) {
  const auto& names = o.op->args;
  std::string s = "/**\n * " + guardText(o.op->guard) + "\n";
  std::string params, list;
  if (!names.empty()) {
    std::string fields;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) fields += ", ";
      fields += names[i] + ": " + o.sig.args[i];
      params += (i > 0 ? ", " : "") + names[i];
      list += ", " + names[i];
    }
    s += " * @param {{ " + fields + " }} args\n";
  }
  s += " * @returns {Promise<" + o.sig.result + ">}\n */\n";
  std::string head = "export const " + o.op->name + " = (" +
                     (names.empty() ? std::string() : "{ " + params + " }") + ") =>";
  std::string call = "callApp('" + o.op->name + "'" + list + ")";
  // Prettier's layout: the body on its own line when the whole does not fit in 120 columns.
  if (head.size() + 1 + call.size() <= 120) return s + head + " " + call + "\n";
  return s + head + "\n  " + call + "\n";
}

bool write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hollenby_api_modules <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];

  // Two passes: the first learns which records are sent and which answered.
  app::TypeNames types;
  for (const auto& op : app::Operations()) op.describe(types);
  types.freeze();
  std::map<std::string, std::vector<Op>> areas;
  for (const auto& op : app::Operations()) areas[op.area].push_back({&op, op.describe(types)});

  std::map<std::string, const app::RecordType*> records;
  for (const auto& r : types.records()) {
    auto [at, fresh] = records.emplace(r.name, &r);
    if (!fresh) {
      std::cerr << "two records named " << r.name << ": " << at->second->cppName << " and "
                << r.cppName << "; rename one\n";
      return 1;
    }
  }
  std::set<std::string> recordNames;
  for (const auto& [name, _] : records) recordNames.insert(name);

  // Each area's records, with the records their fields name; one area's own go in its module.
  std::map<std::string, std::set<std::string>> uses;
  std::map<std::string, int> users;
  for (const auto& [area, ops] : areas) {
    std::vector<std::string> todo;
    for (const auto& o : ops) {
      for (const auto& t : o.sig.args)
        for (const auto& n : namesIn(t, recordNames)) todo.push_back(n);
      for (const auto& n : namesIn(o.sig.result, recordNames)) todo.push_back(n);
    }
    auto& used = uses[area];
    while (!todo.empty()) {
      std::string n = todo.back();
      todo.pop_back();
      if (!used.insert(n).second) continue;
      for (const auto& f : records.at(n)->fields)
        for (const auto& m : namesIn(f.type, recordNames)) todo.push_back(m);
    }
    for (const auto& n : used) ++users[n];
  }
  auto home = [&](const std::string& name, const std::string& area) {
    return users[name] > 1 ? std::string(kShared) : area;
  };

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string shared = std::string(kHead) + "export {}\n";
  for (const auto& [name, r] : records)
    if (users[name] > 1) shared += "\n" + typedefText(*r);
  bool ok = write(folder / (std::string(kShared) + ".js"), shared);

  for (const auto& [area, ops] : areas) {
    std::string s = std::string(kHead) + "import { callApp } from '../bridge.js'\n";
    std::string imports, own;
    for (const auto& n : uses[area]) {
      if (home(n, area) == area)
        own += "\n" + typedefText(*records.at(n));
      else
        imports += importText(*records.at(n), home(n, area));
    }
    if (!imports.empty()) s += "\n" + imports;
    s += own;
    for (const auto& o : ops) s += "\n" + functionText(o);
    ok = write(folder / (area + ".js"), s) && ok;
  }
  if (!ok) {
    std::cerr << "could not write the modules to " << folder << "\n";
    return 1;
  }
  return 0;
}
