// JSON <-> records for the bridge. Strict about types, lenient about presence: a missing key
// or null leaves the zero value, unknown keys are ignored, a wrong type throws DecodeError
// naming the path (caught by App::call and turned into a Chinese sentence).
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using json = nlohmann::json;

struct DecodeError {
  std::string path;      // argument name, then .key and [i] steps
  std::string expected;  // "整数", "文本", ...
};

// What one call may carry, far beyond any office's data (docs/operations.md). They keep a
// hostile or broken caller from exhausting the stack (nesting) or filling the database and
// every later backup with one huge text.
inline constexpr int kMaxNesting = 32;              // arrays and objects inside one another
inline constexpr size_t kMaxTextBytes = 64 * 1024;  // one text argument or record field
inline constexpr size_t kMaxEchoedNameBytes = 64;   // an unknown operation's name in messages

// A text longer than kMaxTextBytes at `path`.
struct TooLongError {
  std::string path;
};

// Whether JSON text never nests arrays and objects deeper than maxDepth. Counts brackets
// outside strings, so it is exact for valid JSON and bounds what a parser of invalid text
// builds before it fails.
bool NestingWithin(std::string_view text, int maxDepth);

template <class T>
concept Record = requires(T& t) {
  t.fields([](const char*, auto&) {});
};

// Declared first so that each template sees the others (vector of records, ...).
template <class T>
json encode(const std::vector<T>& v);
template <class T>
json encode(const std::optional<T>& v);
template <Record T>
json encode(const T& r);
template <class T>
void decode(const json& j, std::vector<T>& out, const std::string& path);
template <Record T>
void decode(const json& j, T& out, const std::string& path);

json encode(int64_t v);
json encode(int v);
json encode(double v);
json encode(bool v);
json encode(const std::string& v);
inline json encode(const json& v) {
  return v;
}

template <class T>
json encode(const std::vector<T>& v) {
  json out = json::array();
  for (const auto& x : v) out.push_back(encode(x));
  return out;
}

template <class T>
json encode(const std::optional<T>& v) {
  return v ? encode(*v) : json(nullptr);
}

inline json encode(const std::map<std::string, std::string>& m) {
  json out = json::object();
  for (const auto& [k, v] : m) out[k] = v;
  return out;
}

template <Record T>
json encode(const T& r) {
  json out = json::object();
  r.fields([&](const char* key, const auto& value) { out[key] = encode(value); });
  return out;
}

// Replies written straight to JSON text, without a tree: the text that encode(v).dump()
// gives (invalid UTF-8 replaced, ensure_ascii off), except that a record's keys come in the
// order its HOLLENBY_FIELDS lists them. A list of 66,000 arrears items is written in a tenth
// of the time the tree takes to build, dump and free.
template <class T>
void writeJson(std::string& out, const std::vector<T>& v);
template <class T>
void writeJson(std::string& out, const std::optional<T>& v);
template <Record T>
void writeJson(std::string& out, const T& r);

void writeJson(std::string& out, int64_t v);
void writeJson(std::string& out, int v);
void writeJson(std::string& out, double v);
void writeJson(std::string& out, bool v);
void writeJson(std::string& out, const std::string& v);
void writeJson(std::string& out, const json& v);
void writeJson(std::string& out, const std::map<std::string, std::string>& m);

template <class T>
void writeJson(std::string& out, const std::vector<T>& v) {
  out += '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out += ',';
    writeJson(out, v[i]);
  }
  out += ']';
}

template <class T>
void writeJson(std::string& out, const std::optional<T>& v) {
  if (v)
    writeJson(out, *v);
  else
    out += "null";
}

template <Record T>
void writeJson(std::string& out, const T& r) {
  out += '{';
  bool first = true;
  // keys are the records' own ASCII identifiers: nothing to escape
  r.fields([&](const char* key, const auto& value) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":";
    writeJson(out, value);
  });
  out += '}';
}

template <class T>
std::string toJsonText(const T& v) {
  std::string out;
  writeJson(out, v);
  return out;
}

void decode(const json& j, int64_t& out, const std::string& path);
void decode(const json& j, int& out, const std::string& path);
void decode(const json& j, double& out, const std::string& path);
void decode(const json& j, bool& out, const std::string& path);
void decode(const json& j, std::string& out, const std::string& path);

template <class T>
void decode(const json& j, std::vector<T>& out, const std::string& path) {
  out.clear();
  if (j.is_null()) return;
  if (!j.is_array()) throw DecodeError{path, "数组"};
  for (size_t i = 0; i < j.size(); ++i) {
    T v{};
    decode(j[i], v, path + "[" + std::to_string(i) + "]");
    out.push_back(std::move(v));
  }
}

template <Record T>
void decode(const json& j, T& out, const std::string& path) {
  out = T{};
  if (j.is_null()) return;
  if (!j.is_object()) throw DecodeError{path, "对象"};
  out.fields([&](const char* key, auto& value) {
    auto it = j.find(key);
    if (it != j.end()) decode(*it, value, path + "." + key);
  });
}

}  // namespace app
