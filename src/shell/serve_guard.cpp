/*
 * Makes the serve-mode access token and answers the yes-or-no questions that decide whether a
 * request gets in. NewToken fills a buffer from the kernel's random source and turns it into text
 * with Base64Url. The remaining checks keep no state and only compare the text they are given.
 * OriginAllowed strips the scheme and hands the rest to HostAllowed, so both headers follow one
 * rule for name and port.
 */
#include "shell/serve_guard.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace shell {

std::string Base64Url(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  // 32 bytes are 256 bits: 42 characters use up 252, and the last 4 bits, filled with zeros on the
  // right, give a 43rd. No "=" padding follows.
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

core::Result<std::string> NewToken() {
  unsigned char buf[32];
  size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = getrandom(buf + got, sizeof buf - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::fail(std::string("无法生成访问令牌：") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  return Base64Url({reinterpret_cast<const char*>(buf), sizeof buf});
}

bool TokenMatches(std::string_view given, std::string_view token) {
  // Without the empty check, an unset token would match an empty header.
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

namespace {

bool equalsCaseless(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool HostAllowed(std::string_view host, int port) {
  std::string suffix = ":" + std::to_string(port);
  if (!host.ends_with(suffix)) return false;
  std::string_view name = host.substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || equalsCaseless(name, "localhost");
}

bool OriginAllowed(std::string_view origin, int port) {
  if (origin.empty()) return true;
  constexpr std::string_view kHttp = "http://";
  if (!origin.starts_with(kHttp)) return false;
  return HostAllowed(origin.substr(kHttp.size()), port);
}

}  // namespace shell
