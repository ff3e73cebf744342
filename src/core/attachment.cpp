// Attachment files: copies of chosen images and PDF files in the attachments folder, and the
// path check that keeps every read and delete inside that folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/attachment.h"
#include "core/store.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace core {

namespace {

constexpr const char* kBadType = "仅支持 JPG、PNG、WEBP 图片或 PDF 文件";
constexpr const char* kReadFailed = "读取附件失败";
constexpr const char* kSaveFailed = "保存附件失败";
constexpr const char* kBadPath = "附件路径不合法";

// The part from the last "." after the last "/" or "\", lower-cased; "" when there is none.
std::string extensionOf(std::string_view path) {
  // A dot in a folder name does not count: for "a.b/scan" the dot sits before the slash, so the
  // result is "" and the file is refused. ".PNG" alone gives ".png".
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return lower(path.substr(dot));
}

// Exact comparison, dot included, so the argument has to come from extensionOf, which has already
// lower-cased it; "" matches nothing.
bool allowedExtension(const std::string& ext) {
  for (const char* e : {".jpg", ".jpeg", ".png", ".webp", ".pdf"})
    if (ext == e) return true;
  return false;
}

// The last return serves both .jpg and .jpeg, so an extension newly allowed above needs its own
// line here or it will be labelled as JPEG.
std::string contentType(const std::string& ext) {
  if (ext == ".pdf") return "application/pdf";
  if (ext == ".png") return "image/png";
  if (ext == ".webp") return "image/webp";
  return "image/jpeg";
}

// Reads at most `limit` + 1 bytes, so a file that grew past the limit is noticed.
Result<std::string> readUpTo(const fs::path& p, int64_t limit) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return fail(kReadFailed);
  // The full buffer (5242881 bytes for the 5 MB limit) is allocated however small the file is,
  // then cut to what was read.
  std::string data(static_cast<size_t>(limit) + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // A file shorter than the buffer ends the read with eof and fail set, which is the normal case;
  // only bad() means a real read error.
  if (in.bad()) return fail(kReadFailed);
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

// write() may take only part of the bytes, so the loop drops what was accepted and goes on. An
// interrupted call is retried; a return of 0 counts as failure, so the loop cannot spin forever.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string Base64(std::string_view in) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of 3 bytes becomes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The uint8_t casts keep bytes from 0x80 up from being sign-extended over their neighbours.
    // "Man" becomes 0x4D616E, split into 19, 22, 5, 46, which is "TWFu".
    uint32_t v =
        uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two bytes left over are padded with zero bits and "=": "M" gives "TQ==", "Ma" gives
  // "TWE=".
  if (size_t rest = in.size() - i; rest > 0) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string AttachmentTooLarge() {
  return fmt::format("附件大小不能超过 {}MB", kMaxAttachmentBytes / (1024 * 1024));
}

std::string FileNameOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileStamp(std::time_t when) {
  LocalTime t = toLocal(when);
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute,
                     t.second);
}

int64_t FileNameStart() {
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  // The last five digits of the nanosecond clock: a count ending in 123456789 gives 56789.
  return nanos % 100000;
}

Result<std::string> WriteNewAttachmentFile(const std::string& dir, const std::string& stamp,
                                           int64_t start, const std::string& ext,
                                           std::string_view bytes) {
  for (int64_t k = 0; k < 100000; ++k) {
    // From start 99998 the numbers run 99998, 99999, 0, 1 and so on, so the loop tries each of the
    // 100000 once before giving up.
    std::string name = fmt::format("{}-{}{}", stamp, (start + k) % 100000, ext);
    fs::path target = fs::path(dir) / name;
    // rw------- whatever the umask: ID-card photos are for this account only
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the existence test and the creation one step, so two writers can never both get
    // the same name; the loser moves on to the next number.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(kSaveFailed);
    bool written = writeAll(fd, bytes);
    // close() can report a write error that write() did not, so it counts too; a file that is not
    // known to be complete is removed.
    if (::close(fd) != 0) written = false;
    if (!written) {
      std::error_code ec;
      fs::remove(target, ec);
      return fail(kSaveFailed);
    }
    return name;
  }
  return fail(kSaveFailed);
}

Result<Attachment> ImportAttachment(Store& s, const std::string& sourcePath) {
  if (!allowedExtension(extensionOf(sourcePath))) return fail(kBadType);
  std::error_code ec;
  // Checked before reading so an oversized file is refused early. If it grows afterwards, readUpTo
  // returns one byte over the limit and SaveAttachment refuses it.
  auto size = fs::file_size(sourcePath, ec);
  if (ec) return fail("无法读取所选文件");
  if (static_cast<int64_t>(size) > kMaxAttachmentBytes) return fail(AttachmentTooLarge());
  auto bytes = readUpTo(sourcePath, kMaxAttachmentBytes);
  if (!bytes) return std::unexpected(bytes.error());
  return SaveAttachment(s, sourcePath, *bytes);
}

Result<Attachment> SaveAttachment(Store& s, const std::string& fileName, std::string_view bytes) {
  const std::string ext = extensionOf(fileName);
  if (!allowedExtension(ext)) return fail(kBadType);
  if (static_cast<int64_t>(bytes.size()) > kMaxAttachmentBytes) return fail(AttachmentTooLarge());

  // Recreated if someone removed it; a file in its place is named in the refusal.
  if (auto r = MakePrivateDirs(s.AttachmentDir); !r) return wrap(kSaveFailed, r.error());
  // Only the extension of the chosen name reaches the disk, as in "20261106083015-56789.png"; the
  // name itself is just returned in the record.
  auto name = WriteNewAttachmentFile(s.AttachmentDir, FileStamp(s.clock().now()), FileNameStart(),
                                     ext, bytes);
  if (!name) return std::unexpected(name.error());
  return Attachment{"attachments/" + *name, FileNameOf(fileName),
                    static_cast<int64_t>(bytes.size())};
}

Result<std::string> CheckedAttachmentPath(const Store& s, std::string_view rel) {
  // The file system calls would stop at a NUL while the string comparison below sees the whole
  // text, so such a path is refused.
  if (rel.find('\0') != std::string_view::npos) return fail(kBadPath);
  std::error_code ec;
  // Canonical forms on both sides, so ".." and symlinks cannot lead out of the folder.
  fs::path resolved = fs::weakly_canonical(s.AttachmentPath(rel), ec);
  // weakly_canonical accepts a path whose last parts do not exist, so a missing file passes here
  // and each caller decides what that means.
  if (ec) return fail(kBadPath);
  fs::path dir = fs::weakly_canonical(s.AttachmentDir, ec);
  if (ec) return fail(kBadPath);
  std::string prefix = dir.string();
  // Without the closing slash, "/data/attachments2/x.png" would pass as inside
  // "/data/attachments".
  if (!prefix.ends_with('/')) prefix += '/';
  std::string candidate = resolved.string();
  // The size test also refuses the folder itself.
  if (candidate.size() <= prefix.size() || !candidate.starts_with(prefix)) return fail(kBadPath);
  return candidate;
}

Result<std::string> CanonicalAttachment(const Store& s, std::string_view rel) {
  auto path = CheckedAttachmentPath(s, rel);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // The checked path is fully resolved, so the folder must be too; relative to an unresolved
  // symlink the result could start with "..".
  fs::path dir = fs::weakly_canonical(s.AttachmentDir, ec);
  if (ec) return fail(kBadPath);
  return "attachments/" + fs::path(*path).lexically_relative(dir).generic_string();
}

namespace {

// Whether a row of `table` holds `canonical` in `column`: the path itself or a JSON array of
// paths. The bare name's instr() spares the JSON parse on the rows that cannot match.
Result<bool> referencedIn(sql::Db& db, std::string_view table, std::string_view column,
                          const std::string& canonical) {
  const std::string c(column);
  // Table and column names cannot be bound as parameters, so they are joined into the text and
  // must be fixed names, as in AttachmentUses. json_valid keeps plain paths away from json_each,
  // which raises an error on malformed JSON.
  const std::string sql = "SELECT EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE " + c +
                          " = ?1 OR (instr(" + c + ", ?2) > 0 AND json_valid(" + c +
                          ") AND EXISTS(SELECT 1 FROM json_each(" + c + ") WHERE value = ?1)))";
  auto found = sql::scalarInt(db, sql, {canonical, FileNameOf(canonical)});
  if (!found) return std::unexpected(found.error());
  return *found != 0;
}

}  // namespace

Result<AttachmentUse> AttachmentUses(Store& s, const std::string& canonical) {
  auto c = s.lease();
  AttachmentUse use;
  // Each row pairs a column with the flag it sets. A failed lookup ends the call with an error, so
  // an unreadable table is never taken for "not in use".
  for (auto [table, column, flag] : {std::tuple{"owner", "attachments", &use.owner},
                                     std::tuple{"workorder", "images", &use.workorder},
                                     std::tuple{"ledger", "attachment", &use.ledger}}) {
    auto found = referencedIn(c.db, table, column, canonical);
    if (!found) return std::unexpected(found.error());
    *flag = *found;
  }
  return use;
}

Result<std::string> AttachmentDataURL(Store& s, const std::string& rel) {
  auto path = CheckedAttachmentPath(s, rel);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  auto size = fs::file_size(*path, ec);
  if (ec || static_cast<int64_t>(size) > kMaxAttachmentBytes)
    return fail("附件不存在或超出大小限制");
  auto bytes = readUpTo(*path, kMaxAttachmentBytes);
  if (!bytes) return std::unexpected(bytes.error());
  // Repeats the limit on the bytes actually read, since the file may have grown after file_size.
  if (static_cast<int64_t>(bytes->size()) > kMaxAttachmentBytes)
    return fail("附件不存在或超出大小限制");
  return "data:" + contentType(extensionOf(*path)) + ";base64," + Base64(*bytes);
}

Status DeleteAttachment(Store& s, const std::string& rel) {
  auto path = CheckedAttachmentPath(s, rel);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  auto status = fs::symlink_status(*path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("删除附件失败");
  // Covers a missing file whether or not symlink_status also reported it through ec.
  if (!fs::exists(status)) return {};
  // Only files are attachments; a folder inside the attachments folder stays.
  if (fs::is_directory(status)) return fail("删除附件失败");
  // remove() returns false with no error when the file vanished in the meantime, which still
  // counts as deleted.
  if (!fs::remove(*path, ec) && ec) return fail("删除附件失败");
  return {};
}

}  // namespace core
