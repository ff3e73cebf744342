// The types of an operation's arguments and answer as the front end's JSDoc writes them,
// worked out from the handler's C++ types and the records' HOLLENBY_FIELDS, so the generated
// front-end modules (tests/tools/api_modules.cpp) cannot drift from the codec.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "app/codec.h"
#include "core/error.h"
#include "core/records.h"

namespace app {

struct FieldType {
  std::string key, type;
};

// One record as the front end sees it. A record only ever sent (a query, an input) may leave
// out any key, as the codec reads a missing key as the zero value; an answer has them all.
struct RecordType {
  std::string name;     // the C++ name without its namespace
  std::string cppName;  // the full name, to tell apart two records of one name
  std::string generic;  // the type parameter of a generic record ("T"), else ""
  std::vector<FieldType> fields;
  bool sent = false;      // in an argument
  bool answered = false;  // in an answer
};

// Collects the records the types name while it writes them. Two passes over every
// operation: the first learns where each record is used (sent, answered), the second writes
// the types knowing it: a record also answered is sent as Partial<Name>.
class TypeNames {
 public:
  template <class T>
  std::string of();

  void sending(bool sent) { sending_ = sent; }
  void freeze() { frozen_ = true; }
  const std::vector<RecordType>& records() const { return records_; }

 private:
  struct Generic {};  // the type parameter of a generic record

  template <class T>
  std::string record(const std::string& generic = "");
  static std::string demangled(const std::type_info& t);
  static std::string nameOf(const std::type_info& t);  // without namespace and template arguments

  std::vector<RecordType> records_;
  std::map<std::string, size_t> index_;  // by the type's mangled name
  std::set<size_t> filling_;             // records whose fields are written or being written
  bool sending_ = false;
  bool frozen_ = false;
};

// An operation's argument types, in the table's order, and its answer's type.
struct Signature {
  std::vector<std::string> args;
  std::string result;
};

namespace detail {

template <class T>
struct Vector : std::false_type {};
template <class T>
struct Vector<std::vector<T>> : std::true_type {
  using Item = T;
};
template <class T>
struct Optional : std::false_type {};
template <class T>
struct Optional<std::optional<T>> : std::true_type {
  using Item = T;
};
template <class T>
struct Expected : std::false_type {};
template <class T>
struct Expected<core::Result<T>> : std::true_type {
  using Value = T;
};
template <class T>
struct Listed : std::false_type {};
template <class T>
struct Listed<core::ListResult<T>> : std::true_type {
  using Item = T;
};
template <class>
inline constexpr bool kUnknownType = false;

template <class R, class... A>
Signature describe(TypeNames& n, std::tuple<A...>*) {
  Signature s;
  n.sending(true);
  (s.args.push_back(n.of<A>()), ...);
  n.sending(false);
  s.result = n.of<R>();
  return s;
}

}  // namespace detail

template <class T>
std::string TypeNames::of() {
  if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, int> ||
                       std::is_same_v<T, double>) {
    return "number";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<T, json>) {
    return "unknown";
  } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
    return "Record<string, string>";
  } else if constexpr (std::is_same_v<T, Generic>) {
    return "T";
  } else if constexpr (detail::Vector<T>::value) {
    std::string item = of<typename detail::Vector<T>::Item>();
    return item.find(' ') == std::string::npos ? item + "[]" : "(" + item + ")[]";
  } else if constexpr (detail::Optional<T>::value) {
    return of<typename detail::Optional<T>::Item>() + " | null";
  } else if constexpr (detail::Expected<T>::value) {
    if constexpr (std::is_void_v<typename detail::Expected<T>::Value>)
      return "null";
    else
      return of<typename detail::Expected<T>::Value>();
  } else if constexpr (detail::Listed<T>::value) {
    std::string generic = record<core::ListResult<Generic>>("T");
    return generic + "<" + of<typename detail::Listed<T>::Item>() + ">";
  } else if constexpr (Record<T>) {
    return record<T>();
  } else {
    static_assert(detail::kUnknownType<T>, "no front-end type for this C++ type");
  }
}

template <class T>
std::string TypeNames::record(const std::string& generic) {
  auto [at, fresh] = index_.try_emplace(typeid(T).name(), records_.size());
  if (fresh) records_.push_back(RecordType{nameOf(typeid(T)), demangled(typeid(T)), generic, {}});
  const size_t i = at->second;
  auto walk = [this] {
    std::vector<FieldType> fields;
    T sample{};
    sample.fields([&](const char* key, auto& value) {
      fields.push_back({key, of<std::decay_t<decltype(value)>>()});
    });
    return fields;
  };
  if (!frozen_) {
    // Learning: a record newly met in this direction passes the direction on to its fields.
    bool& seen = sending_ ? records_[i].sent : records_[i].answered;
    if (!seen) {
      seen = true;
      walk();
    }
    return records_[i].name;
  }
  // Writing: the typedef's fields in the terms of an answer when the record is one.
  const bool home = records_[i].answered ? !sending_ : sending_;
  if (home && !filling_.contains(i)) {
    filling_.insert(i);
    auto fields = walk();  // may add records: records_ is indexed again after it
    records_[i].fields = std::move(fields);
  }
  const bool partial = sending_ && records_[i].answered;
  return partial ? "Partial<" + records_[i].name + ">" : records_[i].name;
}

}  // namespace app
