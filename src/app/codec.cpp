#include "app/codec.h"

namespace app {

json encode(int64_t v) {
  return v;
}
json encode(int v) {
  return v;
}
json encode(double v) {
  return std::isfinite(v) ? json(v) : json(0);
}
json encode(bool v) {
  return v;
}
json encode(const std::string& v) {
  return v;
}

void decode(const json& j, int64_t& out, const std::string& path) {
  out = 0;
  if (j.is_null()) return;
  if (j.is_number_unsigned()) {
    // above the int64 range it would wrap to a negative id
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) throw DecodeError{path, "整数"};
    out = static_cast<int64_t>(u);
    return;
  }
  if (j.is_number_integer()) {
    out = j.get<int64_t>();
    return;
  }
  // 3.0 from a page is a whole number; 3.5 is not
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) {
      out = static_cast<int64_t>(d);
      return;
    }
  }
  throw DecodeError{path, "整数"};
}

void decode(const json& j, int& out, const std::string& path) {
  int64_t v = 0;
  decode(j, v, path);
  out = static_cast<int>(v);
}

void decode(const json& j, double& out, const std::string& path) {
  out = 0;
  if (j.is_null()) return;
  if (!j.is_number()) throw DecodeError{path, "数字"};
  out = j.get<double>();
}

void decode(const json& j, bool& out, const std::string& path) {
  out = false;
  if (j.is_null()) return;
  if (!j.is_boolean()) throw DecodeError{path, "布尔值"};
  out = j.get<bool>();
}

void decode(const json& j, std::string& out, const std::string& path) {
  out.clear();
  if (j.is_null()) return;
  if (!j.is_string()) throw DecodeError{path, "文本"};
  const auto& text = j.get_ref<const std::string&>();
  if (text.size() > kMaxTextBytes) throw TooLongError{path};
  out = text;
}

bool NestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;  // a stray closer never buys depth for what follows
    }
  }
  return true;
}

}  // namespace app
