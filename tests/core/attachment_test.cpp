/*
 * Runs the attachment functions on real files in the store's data folder and checks both the
 * returned values and what is left on disk. A chosen file is copied in under a stamped name, and
 * the relative path returned is the handle by which it is later read as a data URL or deleted.
 * Those paths are treated as untrusted input, so much of the work is proving that none leads out
 * of the attachments folder. Messages are compared word for word, so rewording one in core breaks
 * tests here.
 */
#include "core/attachment.h"
#include "core/store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>
#include <regex>

#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are created first because an ofstream does not make them. The stream is a
// temporary, closed at the end of the statement, so the bytes are on disk when the call returns.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a lost file fails a content comparison
// instead of throwing.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both folder helpers ask the store for its paths, so the tests follow its configuration. Files
// made by chosen() lie under "picked" and play the user's own file, which an import has to copy.
class AttachmentTest : public testing_support::StoreTest {
 protected:
  fs::path data() { return store().DataDir; }
  fs::path attachments() { return store().AttachmentDir; }
  fs::path chosen(const std::string& name, const std::string& bytes) {
    fs::path p = dir_.path() / "picked" / name;
    put(p, bytes);
    return p;
  }
};

}  // namespace

TEST_F(AttachmentTest, PathsOutsideTheAttachmentsFolderAreRefused) {
  put(attachments() / "a.png", "PNG");
  put(data() / "backup" / "x.db", "backup");
  // The symlinks below need an existing target, and the final existence checks need a file that a
  // wrong delete could have removed.
  if (!fs::exists(data() / "hollenby.db")) put(data() / "hollenby.db", "db");  // on a server
  // By their text, paths through these two links stay under attachments. Refusing them takes
  // resolving the links, not just comparing prefixes.
  fs::create_symlink(data() / "hollenby.db", attachments() / "link.png");
  fs::create_directory_symlink(data(), attachments() / "up");

  // The last entry gives its length explicitly so that the text after the embedded NUL is kept.
  // Read as a C string it would end at a.png, which exists, and the check would judge a different
  // path from the one passed in.
  const std::string refused[] = {
      "hollenby.db",
      "backup/x.db",
      "attachments/../hollenby.db",
      "attachments/../../x.png",
      "/etc/passwd",
      "//etc/passwd",
      "",
      "attachments",
      "attachments/",
      "attachments/link.png",
      "attachments/up/hollenby.db",
      std::string("attachments/a.png\0/../../hollenby.db", 37),
  };
  // Reading and deleting must refuse the same list with the same message, so neither can drift to
  // a weaker path check.
  for (const auto& rel : refused) {
    auto url = core::AttachmentDataURL(store(), rel);
    ASSERT_FALSE(url) << rel;
    EXPECT_EQ(url.error().message, "附件路径不合法") << rel;
    auto del = core::DeleteAttachment(store(), rel);
    ASSERT_FALSE(del) << rel;
    EXPECT_EQ(del.error().message, "附件路径不合法") << rel;
  }
  // An error result alone would not show that a refused delete left its target in place.
  EXPECT_TRUE(fs::exists(data() / "hollenby.db"));
  EXPECT_TRUE(fs::exists(data() / "backup" / "x.db"));

  // Other spellings of a path inside the folder are accepted, a leading slash included. No "sub"
  // folder exists here, so "sub/.." has to be folded away before the file is opened.
  for (const char* rel : {"attachments/a.png", "/attachments/a.png", "attachments/./a.png",
                          "attachments/sub/../a.png"}) {
    auto url = core::AttachmentDataURL(store(), rel);
    ASSERT_TRUE(url) << rel << ": " << url.error().message;
    EXPECT_EQ(*url, "data:image/png;base64,UE5H") << rel;
  }
}

TEST_F(AttachmentTest, DataUrlContentTypesAndLimits) {
  // The type comes from the extension, whatever its case, since all the files hold the same four
  // bytes. An unknown extension such as .bin falls back to image/jpeg.
  const std::pair<std::string, std::string> types[] = {
      {"s.pdf", "application/pdf"}, {"S.PDF", "application/pdf"}, {"s.png", "image/png"},
      {"s.webp", "image/webp"},     {"s.jpg", "image/jpeg"},      {"s.jpeg", "image/jpeg"},
      {"s.bin", "image/jpeg"},
  };
  for (const auto& [name, type] : types) {
    put(attachments() / name, "foob");
    auto url = core::AttachmentDataURL(store(), "attachments/" + name);
    ASSERT_TRUE(url) << name;
    EXPECT_EQ(*url, "data:" + type + ";base64,Zm9vYg==") << name;
  }

  // 5242880 is 5 * 1024 * 1024. The limit is inclusive: that size is still served and one byte
  // more is refused.
  put(attachments() / "limit.png", std::string(5242880, 'x'));
  put(attachments() / "over.png", std::string(5242881, 'x'));
  fs::create_directory(attachments() / "folder.png");
  EXPECT_TRUE(core::AttachmentDataURL(store(), "attachments/limit.png"));
  // Too large, absent and not a regular file share one message; all three paths pass the path
  // check first.
  for (const char* rel :
       {"attachments/over.png", "attachments/none.png", "attachments/folder.png"}) {
    auto url = core::AttachmentDataURL(store(), rel);
    ASSERT_FALSE(url) << rel;
    EXPECT_EQ(url.error().message, "附件不存在或超出大小限制") << rel;
  }
}

TEST(AttachmentBase64, MatchesTheStandardVectors) {
  // The cases cover each padding length: one leftover byte gives "==", two give "=", none gives no
  // padding. The last has bytes above 0x7f, which must not be sign-extended, and a NUL, which must
  // not end the input: ff fe 00 splits into 63, 63, 56, 0, hence "//4A".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(core::Base64(in), want) << in;
}

TEST_F(AttachmentTest, ImportChecksTypeAndSizeAndStoresACopy) {
  auto pdf = chosen("Scan.PDF", "%PDF-1.4");
  // With the umask cleared, the 0600 checked below can come only from the import itself. It is put
  // back before the first ASSERT, which could leave the test early and let the cleared mask reach
  // later tests.
  mode_t umask = ::umask(0);
  auto a = core::ImportAttachment(store(), pdf.string());
  ::umask(umask);
  ASSERT_TRUE(a) << a.error().message;
  // The stamp is the test clock's 2026-11-06 08:30:15, followed by a number of up to five digits.
  // The extension is stored in lower case, while the name keeps the user's spelling.
  EXPECT_TRUE(std::regex_match(a->path, std::regex("attachments/20261106083015-[0-9]{1,5}\\.pdf")))
      << a->path;
  EXPECT_EQ(a->name, "Scan.PDF");
  EXPECT_EQ(a->size, 8);
  // The returned path is relative to the data folder, the form AttachmentDataURL takes below.
  fs::path stored = data() / a->path;
  EXPECT_EQ(slurp(stored), "%PDF-1.4");
  struct stat st {};
  ASSERT_EQ(::stat(stored.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // owner only, whatever the umask
  auto url = core::AttachmentDataURL(store(), a->path);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with("data:application/pdf;base64,")) << *url;

  EXPECT_TRUE(
      core::ImportAttachment(store(), chosen("limit.jpeg", std::string(5242880, 'x')).string()));

  // In "v1.png/file" the dot belongs to the folder, so the extension must be taken from the last
  // component. Creating that file also makes v1.png a folder, which the last entry then offers as
  // a file with an accepted extension.
  const std::pair<fs::path, std::string> refused[] = {
      {chosen("noext", "x"), "仅支持 JPG、PNG、WEBP 图片或 PDF 文件"},
      {chosen("anim.gif", "x"), "仅支持 JPG、PNG、WEBP 图片或 PDF 文件"},
      {chosen("v1.png/file", "x"), "仅支持 JPG、PNG、WEBP 图片或 PDF 文件"},
      {chosen("big.png", std::string(5242881, 'x')), "附件大小不能超过 5MB"},
      {dir_.path() / "picked" / "missing.png", "无法读取所选文件"},
      {dir_.path() / "picked" / "v1.png", "无法读取所选文件"},  // a folder
  };
  for (const auto& [path, message] : refused) {
    auto r = core::ImportAttachment(store(), path.string());
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message, message) << path;
  }
  // Two files are the copies of Scan.PDF and limit.jpeg; a refused import leaves nothing behind,
  // not even a partial file.
  EXPECT_EQ(std::distance(fs::directory_iterator(attachments()), fs::directory_iterator()), 2);
}

// The clock does not move between the imports, so both names carry the same stamp and must differ
// in the number after it.
TEST_F(AttachmentTest, TwoUploadsOfOneFileKeepTwoFiles) {
  auto photo = chosen("photo.jpg", "JPEG");
  auto first = core::ImportAttachment(store(), photo.string());
  auto second = core::ImportAttachment(store(), photo.string());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path, second->path);
  EXPECT_EQ(slurp(data() / first->path), "JPEG");
  EXPECT_EQ(slurp(data() / second->path), "JPEG");
}

TEST_F(AttachmentTest, ATakenStoredNameIsNeverOverwritten) {
  fs::path dir = attachments();
  put(dir / "S-5.png", "five");
  put(dir / "S-6.png", "six");
  put(dir / "S-99999.png", "last");
  // Numbers 5 and 6 are taken, so the search goes up to 7.
  auto name = core::WriteNewAttachmentFile(dir, "S", 5, ".png", "new");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "S-7.png");
  // After 99999 the number wraps to 0, which keeps it within five digits.
  auto wrapped = core::WriteNewAttachmentFile(dir, "S", 99999, ".png", "new");
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(*wrapped, "S-0.png");
  EXPECT_EQ(slurp(dir / "S-5.png"), "five");
  EXPECT_EQ(slurp(dir / "S-6.png"), "six");
  EXPECT_EQ(slurp(dir / "S-99999.png"), "last");

  // The folder is not created on demand; a failure other than a taken name ends in an error.
  auto nowhere = core::WriteNewAttachmentFile((dir / "gone").string(), "S", 1, ".png", "x");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().message, "保存附件失败");
}

TEST_F(AttachmentTest, BytesFromTheBrowserKeepOnlyTheFileName) {
  // Browsers report a picked file as C:\fakepath\name. The backslash is no separator on POSIX, so
  // std::filesystem would keep the whole string as the name.
  auto a = core::SaveAttachment(store(), "C:\\fakepath\\Photo.JPG", "JPEG");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->name, "Photo.JPG");
  EXPECT_TRUE(a->path.ends_with(".jpg")) << a->path;
  EXPECT_EQ(a->size, 4);
  auto big = core::SaveAttachment(store(), "big.pdf", std::string(5242881, 'x'));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "附件大小不能超过 5MB");
}

// Deleting is idempotent: a file already gone, or one that was never there, counts as success. A
// folder passes the path check but is not removed, and gets a message of its own.
TEST_F(AttachmentTest, DeleteRemovesFilesAndAcceptsMissingOnes) {
  put(attachments() / "a.png", "PNG");
  fs::create_directory(attachments() / "folder");
  EXPECT_TRUE(core::DeleteAttachment(store(), "attachments/a.png"));
  EXPECT_FALSE(fs::exists(attachments() / "a.png"));
  EXPECT_TRUE(core::DeleteAttachment(store(), "attachments/a.png"));
  EXPECT_TRUE(core::DeleteAttachment(store(), "attachments/never.png"));
  auto dir = core::DeleteAttachment(store(), "attachments/folder");
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().message, "删除附件失败");
  EXPECT_TRUE(fs::is_directory(attachments() / "folder"));
}
