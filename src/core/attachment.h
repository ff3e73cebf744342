// Helpers behind the Store's attachment methods, public for their tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace core {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64(std::string_view bytes);

// Writes bytes to a new file "<stamp>-<n><ext>" in dir (rw-r--r--), starting at n = start
// and moving on (modulo 100000) while a name is taken, so no earlier file is replaced.
// Returns the file name; "保存附件失败" when it cannot be written.
Result<std::string> WriteNewAttachmentFile(const std::string& dir, const std::string& stamp,
                                           int64_t start, const std::string& ext,
                                           std::string_view bytes);

}  // namespace core
