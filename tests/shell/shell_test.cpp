// The display-free parts of the shells: request guards, dialog seams, bridge and assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/operation.h"
#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/file_dialogs.h"
#include "shell/serve_guard.h"
#include "shell/serve_shell.h"

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the six X's inside the buffer it is given, so the template is a writable array
// and not a pointer to a literal. The folder exists once the constructor ends.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/hollenby-shell-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so the next line of a test can read it. A second call replaces the old text, and binary mode
// keeps "\r\n" as written.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(ServeGuard, HostAndOrigin) {
  // Each value goes through both checks, with the expected answer for each. A Host has no scheme
  // and an Origin needs one, so no row passes both. Ports 80800 and 18080 contain 8080, and the
  // longer names contain an allowed host, so a check by prefix, suffix or substring would fail
  // here.
  struct Case {
    const char* value;
    bool host, origin;
  } cases[] = {
      {"127.0.0.1:8080", true, false},
      {"localhost:8080", true, false},
      {"LOCALHOST:8080", true, false},
      {"http://127.0.0.1:8080", false, true},
      {"http://localhost:8080", false, true},
      {"", false, true},  // no Origin: same-origin navigation or a tool
      {"127.0.0.1", false, false},
      {"127.0.0.1:80800", false, false},
      {"127.0.0.1:18080", false, false},
      {"evil.example:8080", false, false},
      {"localhost.evil.example:8080", false, false},
      {"127.0.0.1.evil.example:8080", false, false},
      {"https://127.0.0.1:8080", false, false},
      {"http://evil.example", false, false},
      {"null", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::HostAllowed(c.value, 8080), c.host) << c.value;
    EXPECT_EQ(shell::OriginAllowed(c.value, 8080), c.origin) << c.value;
  }
}

TEST(ServeGuard, TokensAreUrlSafe32RandomBytes) {
  EXPECT_EQ(shell::Base64Url(""), "");
  // One byte gives two characters and no "=" padding, where plain Base64 would write "Zg==".
  EXPECT_EQ(shell::Base64Url("f"), "Zg");
  EXPECT_EQ(shell::Base64Url("foob"), "Zm9vYg");
  // These 24 bits split into the values 62, 63, 62, 63, which plain Base64 writes as "+" and "/",
  // characters with a meaning of their own in URLs.
  EXPECT_EQ(shell::Base64Url("\xfb\xff\xbf"), "-_-_");

  auto a = shell::NewToken(), b = shell::NewToken();
  // ASSERT and not EXPECT, because the lines below dereference both tokens.
  ASSERT_TRUE(a && b);
  // 32 bytes are 256 bits. At 6 bits a character that takes 42 full characters and one partly
  // used, so 43.
  EXPECT_EQ(a->size(), 43u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(
      a->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);

  EXPECT_TRUE(shell::TokenMatches(*a, *a));
  // A token one character short and one a character too long must both fail, so a match on the
  // common prefix is not enough.
  EXPECT_FALSE(shell::TokenMatches(a->substr(0, 42), *a));
  EXPECT_FALSE(shell::TokenMatches(*a + "x", *a));
  EXPECT_FALSE(shell::TokenMatches("", ""));  // an unset token never matches
}

TEST(ExportDialogs, NeverHandsOutAnExistingOrEarlierPath) {
  TempDir dir;
  shell::ExportDialogs dialogs([&] { return dir.path.string(); });
  fs::path exports = dir.path / "exports";
  app::FileFilter xlsx{"Excel 文件 (*.xlsx)", {"*.xlsx"}};

  std::string first = dialogs.SavePath("导出 Excel", "欠费催缴清单.xlsx", xlsx);
  EXPECT_EQ(first, (exports / "欠费催缴清单.xlsx").string());
  EXPECT_TRUE(fs::is_directory(exports));
  // Handed out but not yet written: a concurrent export must not get the same path.
  EXPECT_EQ(dialogs.SavePath("", "欠费催缴清单.xlsx", xlsx),
            (exports / "欠费催缴清单 (2).xlsx").string());
  // The plain name and (2) are taken only in the seam's memory, (3) only on disk. The next answer
  // must skip both kinds and arrive at (4).
  writeFile(exports / "欠费催缴清单 (3).xlsx", "x");
  EXPECT_EQ(dialogs.SavePath("", "欠费催缴清单.xlsx", xlsx),
            (exports / "欠费催缴清单 (4).xlsx").string());

  // A fresh seam (next run) still respects files already on disk.
  writeFile(exports / "房屋.xlsx", "x");
  // This seam has no memory of what the first one handed out, so only the file on disk can push
  // the name on to (2).
  shell::ExportDialogs next([&] { return dir.path.string(); });
  EXPECT_EQ(next.SavePath("", "房屋.xlsx", xlsx), (exports / "房屋 (2).xlsx").string());

  // Names never leave the exports folder.
  EXPECT_EQ(next.SavePath("", "../../etc/passwd", xlsx), (exports / "..-..-etc-passwd").string());
  // A name with nothing usable in it falls back to 导出. The empty name below falls back to the same
  // word, which is already handed out by then and so gets (2).
  EXPECT_EQ(next.SavePath("", "..", xlsx), (exports / "导出").string());
  EXPECT_EQ(next.SavePath("", "", xlsx), (exports / "导出 (2)").string());

  // Without a data folder there is nowhere to save, and the empty path reads as a cancelled
  // dialog.
  shell::ExportDialogs noStore([] { return std::string(); });
  EXPECT_EQ(noStore.SavePath("", "a.xlsx", xlsx), "");
  EXPECT_EQ(next.OpenPath("选择附件", xlsx), "");
}

TEST(ScriptedDialogs, AnswersLineByLineAndRereadsTheFile) {
  TempDir dir;
  fs::path answers = dir.path / "answers";
  shell::ScriptedDialogs dialogs(answers);
  app::FileFilter any{"", {}};
  EXPECT_EQ(dialogs.OpenPath("选择附件", any), "") << "no file yet: cancel";

  // The second line holds only "\r". It must count as empty, or the dialog would answer with a
  // carriage return as a path.
  writeFile(answers, "/tmp/a.xlsx\n\r\n");
  EXPECT_EQ(dialogs.SavePath("导出 Excel", "a.xlsx", any), "/tmp/a.xlsx");
  EXPECT_EQ(dialogs.OpenPath("选择附件", any), "") << "an empty line cancels";
  EXPECT_EQ(dialogs.OpenPath("选择附件", any), "") << "past the end: cancel";

  // Only lines that were read move the position: the call before the file existed and the one past
  // the end used none up. Two lines are consumed so far, so the next answer is the third line of
  // the rewritten file.
  writeFile(answers, "/tmp/a.xlsx\n\n/tmp/scan.pdf\n");
  EXPECT_EQ(dialogs.OpenPath("选择附件", any), "/tmp/scan.pdf") << "appended answers are seen";
}

TEST(Bridge, PublishesEveryOperationInBothModes) {
  for (auto kind : {shell::BridgeKind::Desktop, shell::BridgeKind::Serve}) {
    std::string script = shell::BridgeScript(kind);
    for (const auto& op : app::Operations())
      EXPECT_NE(script.find("\"" + op.name + "\""), std::string::npos) << op.name;
    EXPECT_NE(script.find("window, 'hollenby'"), std::string::npos);
    // The script is placed inside a script element, which the HTML parser would end at the first
    // "</script", even within a string literal.
    EXPECT_EQ(script.find("</script"), std::string::npos);
  }
  EXPECT_NE(shell::BridgeScript(shell::BridgeKind::Serve).find("/api/upload"), std::string::npos);

  // The result is already JSON text and goes in as it is, not quoted again. An empty one becomes
  // null, since nothing after "result": would be invalid JSON.
  EXPECT_EQ(shell::ReplyEnvelope(true, "{\"a\":1}", "", ""), "{\"ok\":true,\"result\":{\"a\":1}}");
  EXPECT_EQ(shell::ReplyEnvelope(true, "", "", ""), "{\"ok\":true,\"result\":null}");
  EXPECT_EQ(shell::ReplyEnvelope(false, "", "账号或\"密码\"\n不正确", "Invalid"),
            "{\"ok\":false,\"error\":\"账号或\\\"密码\\\"\\n不正确\",\"code\":\"Invalid\"}");
  // The code goes with the message; the detail of an Internal failure stays behind.
  EXPECT_EQ(shell::ReplyEnvelope(app::Reply{.ok = false,
                                            .error = "数据库操作失败（错误码 1）",
                                            .code = "Internal",
                                            .detail = "SQLite: no such table: x"}),
            "{\"ok\":false,\"error\":\"数据库操作失败（错误码 1）\",\"code\":\"Internal\"}");
  // Both transports reject with an Error carrying the code.
  for (auto kind : {shell::BridgeKind::Desktop, shell::BridgeKind::Serve})
    EXPECT_NE(shell::BridgeScript(kind).find("Object.assign(new Error(r.error), { code: r.code })"),
              std::string::npos);
}

TEST(Bridge, InjectedIntoHeadBeforeThePageScripts) {
  // The tag is found whatever its case and attributes, and the bridge goes right behind it, ahead
  // of the page's first script.
  EXPECT_EQ(shell::InjectBridge("<html><HEAD lang=\"x\"><script type=\"module\"></script>", "S"),
            "<html><HEAD lang=\"x\"><script>S</script><script type=\"module\"></script>");
  EXPECT_EQ(shell::InjectBridge("<p>no head</p>", "S"), "<script>S</script><p>no head</p>");
}

TEST(Assets, IndexAndContentTypes) {
  const shell::EmbeddedFile* index = shell::FindAsset("/");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->path, "/index.html");
  // This compares pointers: the query and fragment are dropped and the lookup ends at the very
  // same entry as "/".
  EXPECT_EQ(shell::FindAsset("/index.html?x=1#y"), index);
  EXPECT_NE(index->bytes().find("筑邻 Hollenby"), std::string_view::npos);
  // Dot segments are not resolved, so this path is simply unknown although /index.html exists.
  EXPECT_EQ(shell::FindAsset("/../index.html"), nullptr);
  EXPECT_EQ(shell::FindAsset("/missing.js"), nullptr);

  EXPECT_EQ(shell::MimeType("/assets/index-a1.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(shell::MimeType("/A.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(shell::MimeType("/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(shell::MimeType("/logo.svg"), "image/svg+xml");
  EXPECT_EQ(shell::MimeType("/noextension"), "application/octet-stream");
}
