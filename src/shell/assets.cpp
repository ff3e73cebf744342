/*
 * Answers asset lookups from memory: FindAsset matches a URL path against the embedded files, and
 * MimeType picks a content type from the path's extension. Both are linear scans that change
 * nothing.
 */
#include "shell/assets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace shell {

const EmbeddedFile* FindAsset(std::string_view urlPath) {
  // Cut before the empty test, so "?v=1" becomes "" and still reaches /index.html. The match below
  // is exact and case-sensitive.
  auto cut = urlPath.find_first_of("?#");
  if (cut != std::string_view::npos) urlPath = urlPath.substr(0, cut);
  if (urlPath.empty() || urlPath == "/") urlPath = "/index.html";
  for (const auto& f : EmbeddedFiles())
    if (f.path == urlPath) return &f;
  return nullptr;
}

std::string_view MimeType(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The last dot of the whole path counts: "/a.b/c" gives ".b/c", which matches no entry and gets
  // the generic type.
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(path.substr(dot));
  // Taking unsigned char keeps bytes above 0x7F from reaching tolower as negative values, which is
  // undefined.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, mime] : types)
    if (e == ext) return mime;
  return "application/octet-stream";
}

}  // namespace shell
