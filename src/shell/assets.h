// The front-end files compiled into the executable (generated from the built front end),
// looked up by URL path. Both shells serve them from memory.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace shell {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-abc.js"
  const unsigned char* data;
  std::size_t size;

  std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Every embedded file; defined by the generated source.
const std::vector<EmbeddedFile>& EmbeddedFiles();

// The file for a URL path ("/" and "" mean /index.html; a query or fragment is ignored),
// or null.
const EmbeddedFile* FindAsset(std::string_view urlPath);

// Content type by extension. Module scripts must be text/javascript or the web view
// refuses to run them.
std::string_view MimeType(std::string_view path);

}  // namespace shell
