// Attachments: the stored-file record, the operations (attachment.cpp) and the helpers
// behind them, public for their tests.
//
// Files only, no database work, except AttachmentUses (which records point at a file): the
// file operations take no lease, so a large file never holds up other operations. Stored
// names are never reused: an upload never replaces a file.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/records.h"

namespace core {

// A stored copy of a chosen file: path "attachments/<stored name>", the chosen file's own
// name and its size in bytes.
struct Attachment {
  std::string path, name;
  int64_t size = 0;
  HOLLENBY_FIELDS(f("path", path); f("name", name); f("size", size);)
};

// The largest file an attachment may be.
inline constexpr int64_t kMaxAttachmentBytes = 5 * 1024 * 1024;
// "附件大小不能超过 5MB", from kMaxAttachmentBytes.
std::string AttachmentTooLarge();

// Copies the file at sourcePath (the open dialog's choice) into the attachment folder.
Result<Attachment> ImportAttachment(Store& s, const std::string& sourcePath);
// Stores bytes sent under fileName (serve mode's upload), with the same checks.
Result<Attachment> SaveAttachment(Store& s, const std::string& fileName, std::string_view bytes);
// "data:<type>;base64,..." of a stored attachment.
Result<std::string> AttachmentDataURL(Store& s, const std::string& rel);
// A missing file counts as deleted.
Status DeleteAttachment(Store& s, const std::string& rel);
// The resolved path when rel names a file inside the attachment folder (symlinks resolved),
// else "附件路径不合法".
Result<std::string> CheckedAttachmentPath(const Store& s, std::string_view rel);

// The path every record stores for the file rel names: "attachments/<name>", after the same
// check as CheckedAttachmentPath ("附件路径不合法").
Result<std::string> CanonicalAttachment(const Store& s, std::string_view rel);

// Which kinds of record point at a stored file (its canonical path): an owner's attachments,
// a work order's images, a ledger entry's voucher. A file none points at is still on its way
// into a record (uploaded, the record not yet saved) or left over.
struct AttachmentUse {
  bool owner = false, workorder = false, ledger = false;
  bool any() const { return owner || workorder || ledger; }
};
Result<AttachmentUse> AttachmentUses(Store& s, const std::string& canonical);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64(std::string_view bytes);

// The part after the last "/" or "\\" (a chosen file's own name).
std::string FileNameOf(std::string_view path);
// A kept file's stamp: "YYYYMMDDHHMMSS" of `when` in local time.
std::string FileStamp(std::time_t when);
// A number to start a new file's name at, so names made in the same second rarely meet.
int64_t FileNameStart();

// Writes bytes to a new file "<stamp>-<n><ext>" in dir (rw-r--r--), starting at n = start
// and moving on (modulo 100000) while a name is taken, so no earlier file is replaced.
// Returns the file name; "保存附件失败" when it cannot be written.
Result<std::string> WriteNewAttachmentFile(const std::string& dir, const std::string& stamp,
                                           int64_t start, const std::string& ext,
                                           std::string_view bytes);

}  // namespace core
