/*
 * Checks who may upload, read and delete attachments, and which files a record may name. Uploads
 * go in through the scripted file dialog or directly as bytes, and the tests show that both ways
 * meet the same session and permission checks. The permission tests first build records that point
 * at uploaded files, then switch accounts and compare the exact error text, with an empty text
 * meaning success. Order matters in them: an upload belongs to whoever is signed in at that
 * moment, until a record names it.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "core/store.h"
#include "support/dialogs.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Starts the app but creates no account, so a test can first check what happens while nobody is
// signed in.
class AttachmentApiTest : public testing_support::AppTest {
 protected:
  AttachmentApiTest() {
    // dialogs_ has an initializer in the class, so it already exists when this constructor body
    // runs.
    app_->setDialogs(dialogs_);
    start();
  }
  // Counts the entries in the attachment directory itself, so a file left behind by a refused or
  // deleted upload would show up.
  size_t stored() {
    auto dir = (*app_->db())->AttachmentDir;
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  std::shared_ptr<testing_support::ScriptedDialogs> dialogs_ =
      std::make_shared<testing_support::ScriptedDialogs>();
};

}  // namespace

TEST_F(AttachmentApiTest, UploadShowTheFileAndDeleteIt) {
  EXPECT_EQ(err("UploadAttachment"), "登录状态已失效，请重新登录");
  EXPECT_EQ(dialogs_->asked, 0) << "the guard runs before the dialog";

  createAdmin();
  signInAs("engineer", "工程维修");  // writes work orders, which hold photos
  // The scripted answer is still empty, which counts as a cancelled dialog: the call succeeds with
  // null and stores nothing.
  auto cancelled = ok("UploadAttachment");
  EXPECT_TRUE(cancelled.is_null());
  EXPECT_EQ(dialogs_->title, "选择附件");
  EXPECT_EQ(dialogs_->filter.name, "图片或 PDF");
  EXPECT_EQ(dialogs_->filter.patterns,
            (std::vector<std::string>{"*.jpg", "*.jpeg", "*.png", "*.webp", "*.pdf"}));
  EXPECT_EQ(stored(), 0u);

  // The upper-case extension shows that the type check ignores case, while the name is handed back
  // as it was picked.
  dialogs_->answer = (dir_.path() / "Scan.PDF").string();
  std::ofstream(dialogs_->answer, std::ios::binary) << "foobar";
  auto a = ok("UploadAttachment");
  ASSERT_TRUE(a.is_object());
  EXPECT_EQ(a["name"], "Scan.PDF");
  EXPECT_EQ(a["size"], 6);
  const std::string path = a["path"];
  // The six bytes of "foobar" make two full Base64 groups, so the expected text has no padding.
  EXPECT_EQ(ok("GetAttachmentDataURL", {path}), "data:application/pdf;base64,Zm9vYmFy");
  // A path outside the attachments is refused by its form, even when it names the app's own
  // database.
  EXPECT_EQ(err("GetAttachmentDataURL", {"hollenby.db"}), "附件路径不合法");

  const auto logBefore = logRows();
  ok("DeleteAttachment", {path});
  // The second deletion finds no file and still succeeds, so deleting can be repeated without an
  // error.
  ok("DeleteAttachment", {path});
  EXPECT_EQ(stored(), 0u);
  EXPECT_EQ(logRows(), logBefore) << "attachment operations write no log row";
}

TEST_F(AttachmentApiTest, UploadedBytesGoThroughTheSameGuardAndChecks) {
  // Nobody is signed in yet, so the session error has to come even though the file name is
  // acceptable.
  auto r = app_->uploadAttachmentBytes("a.png", "PNG");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "登录状态已失效，请重新登录");

  createAdmin();
  r = app_->uploadAttachmentBytes("a.gif", "GIF");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "仅支持 JPG、PNG、WEBP 图片或 PDF 文件");

  // The three bytes are no real picture; the extension alone is enough for the upload and for the
  // image/png type below.
  r = app_->uploadAttachmentBytes("room 1.png", "PNG");
  ASSERT_TRUE(r.ok) << r.error;
  auto a = json::parse(r.result);
  EXPECT_EQ(a["name"], "room 1.png");
  EXPECT_EQ(a["size"], 3);
  EXPECT_EQ(ok("GetAttachmentDataURL", json::array({a["path"]})), "data:image/png;base64,UE5H");
}

TEST_F(AttachmentApiTest, UploadNeedsWriteOnAPageWhoseRecordsHoldAttachments) {
  createAdmin();
  const std::string noPage = "当前账号没有该功能的访问权限",
                    readOnly = "当前账号仅有查询权限，不能修改数据";
  // Three outcomes are covered: pages without attachments give noPage, a page that holds them but
  // is only readable gives readOnly, and the last two roles may upload with empty perms, because
  // their rights come from the role.
  struct Case {
    const char *user, *role, *perms;
    std::string upload;  // "" = allowed
  } cases[] = {
      {"staff0", "普通员工", "", noPage},
      {"staff1", "普通员工", "dashboard,fees,report", noPage},
      {"staff2", "普通员工", "houses", readOnly},
      {"staff3", "普通员工", "ledger", readOnly},
      {"cashier", "收费员", "", ""},
      {"engineer", "工程维修", "", ""},
  };
  for (const auto& c : cases) {
    signInAs(c.user, c.role, c.perms);
    // A successful reply has an empty error, so one comparison covers both the allowed and the
    // refused cases.
    EXPECT_EQ(app_->uploadAttachmentBytes("b.png", "PNG").error, c.upload) << c.user;
  }
}

// Reading and deleting follow the record that points at the file: an owner's ID card needs
// houses, a work-order photo workorder, a ledger voucher ledger (read to read, write to
// delete); a file no record points at yet is its uploader's and the administrator's only.
TEST_F(AttachmentApiTest, ReadingAndDeletingFollowTheRecordThatHoldsTheFile) {
  createAdmin();
  // Uploads as whoever is signed in at the time of the call. EXPECT is used because ASSERT returns
  // without a value and cannot stand in a lambda that returns a string.
  auto upload = [&](const char* name) -> std::string {
    auto r = app_->uploadAttachmentBytes(name, "PNG");
    EXPECT_TRUE(r.ok) << r.error;
    return json::parse(r.result)["path"];
  };
  const std::string idCard = upload("id.png"), photo = upload("leak.png"),
                    voucher = upload("voucher.png");
  ok("SaveHouse", {{{"buildingNo", "1"}, {"roomNo", "101"}}});
  int64_t house = ok("RoomOptions")[0]["id"];
  // Owners and work orders keep their files as a JSON array written into a string, while the
  // ledger entry below takes a single plain path.
  ok("SaveOwner", {{{"houseId", house}, {"name", "王五"}, {"attachments", json({idCard}).dump()}}});
  ok("SaveWorkOrder", json::array({{{"houseId", house},
                                    {"wtype", "水电"},
                                    {"content", "漏水"},
                                    {"images", json({photo}).dump()}}}));
  ok("SaveLedger", json::array({{{"date", "2026-11-06"},
                                 {"kind", "支出"},
                                 {"category", "维修材料"},
                                 {"amountCents", 100},
                                 {"attachment", voucher}}}));
  signInAs("cashier", "收费员");
  // Uploaded after the switch to the cashier, so it is the cashier's file; the three uploads
  // before it were made by the administrator and are now held by records.
  const std::string pending = upload("new.png");  // the cashier's, no record yet

  const std::string noPage = "当前账号没有该功能的访问权限",
                    readOnly = "当前账号仅有查询权限，不能修改数据",
                    notYours = "当前账号没有该附件的访问权限", ok_ = "";
  struct Case {
    const char *user, *role, *perms;
    // read and delete of: the ID card, the work-order photo, the voucher, the pending upload
    // (a 普通员工 writes nothing, so the operation's own guard refuses every deletion)
    std::array<std::string, 4> read, del;
  } cases[] = {
      {"admin", "管理员", "", {ok_, ok_, ok_, ok_}, {ok_, ok_, ok_, ok_}},
      {"cashier", "收费员", "", {ok_, ok_, noPage, ok_}, {ok_, ok_, noPage, ok_}},
      {"engineer", "工程维修", "", {ok_, ok_, noPage, notYours}, {readOnly, ok_, noPage, notYours}},
      {"staff_wo",
       "普通员工",
       "workorder",
       {noPage, ok_, noPage, notYours},
       {readOnly, readOnly, readOnly, readOnly}},
      {"staff_ledger",
       "普通员工",
       "ledger",
       {noPage, noPage, ok_, notYours},
       {readOnly, readOnly, readOnly, readOnly}},
      {"staff_houses",
       "普通员工",
       "houses,fees",
       {ok_, noPage, noPage, notYours},
       {readOnly, readOnly, readOnly, readOnly}},
  };
  // The order has to match the columns of read and del above, since one index is used for both.
  const std::array<std::string, 4> paths = {idCard, photo, voucher, pending};
  for (const auto& c : cases) {
    // The administrator and the cashier already have accounts, so they only log in; the remaining
    // users appear here for the first time.
    if (c.user == std::string("admin"))
      ok("Login", {"admin", "admin123"});
    else if (c.user == std::string("cashier"))
      ok("Login", {"cashier", "secret123"});
    else
      signInAs(c.user, c.role, c.perms);
    for (size_t i = 0; i < paths.size(); ++i) {
      auto read = call("GetAttachmentDataURL", json::array({paths[i]}).dump());
      EXPECT_EQ(read.error, c.read[i]) << c.user << " reads " << paths[i];
      if (read.ok) {
        EXPECT_EQ(json::parse(read.result), "data:image/png;base64,UE5H");
      }
    }
  }
  // The same files by another spelling of their path are the same files.
  EXPECT_EQ(
      call("GetAttachmentDataURL", json::array({"attachments/./" + voucher.substr(12)}).dump())
          .error,
      noPage);
  // Deleting after reading, the narrowest accounts first: a refusal leaves the file, the
  // rights never depend on whether it is still there, and the administrator removes the rest.
  auto exists = [&](const std::string& p) { return fs::exists((*app_->db())->DataDir + "/" + p); };
  // Running backwards, the staff accounts are refused everything, the engineer deletes the photo,
  // the cashier the ID card and the pending upload, and the administrator the voucher.
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
    ok("Login", {it->user, it->user == std::string("admin") ? "admin123" : "secret123"});
    for (size_t i = 0; i < paths.size(); ++i) {
      bool before = exists(paths[i]);
      // The cashier's turn also covers the photo the engineer has already deleted: the expected
      // result is still success, as the rights come from the record and not from the file.
      EXPECT_EQ(call("DeleteAttachment", json::array({paths[i]}).dump()).error, it->del[i])
          << it->user << " deletes " << paths[i];
      // Only a refusal has to leave things as they were. The state is compared with the one just
      // before the call, because an earlier account may have removed the file.
      if (!it->del[i].empty()) {
        EXPECT_EQ(exists(paths[i]), before) << it->user;
      }
    }
  }
  for (const auto& p : paths) EXPECT_FALSE(exists(p)) << p;
}

// A record may only name files its author may read: saving never opens another account's
// upload, or another page's voucher, to the record's page.
TEST_F(AttachmentApiTest, ARecordNamesOnlyFilesItsAuthorMayRead) {
  createAdmin();
  auto upload = [&]() -> std::string {
    auto r = app_->uploadAttachmentBytes("a.png", "PNG");
    EXPECT_TRUE(r.ok) << r.error;
    return json::parse(r.result)["path"];
  };
  // Both are the administrator's uploads. The ledger entry below takes the voucher, while pending
  // stays without a record and so remains closed to other accounts.
  const std::string voucher = upload(), pending = upload();
  ok("SaveLedger", json::array({{{"date", "2026-11-06"},
                                 {"kind", "支出"},
                                 {"category", "维修材料"},
                                 {"amountCents", 100},
                                 {"attachment", voucher}}}));
  ok("SaveHouse", {{{"buildingNo", "1"}, {"roomNo", "101"}}});
  int64_t house = ok("RoomOptions")[0]["id"];
  signInAs("cashier", "收费员");
  const std::string mine = upload();
  // Tries to save a work order with the given images and returns the error text, which is empty
  // when the order was saved.
  auto order = [&](const std::vector<std::string>& images) {
    return call("SaveWorkOrder", json::array({{{"houseId", house},
                                               {"wtype", "水电"},
                                               {"content", "漏水"},
                                               {"images", json(images).dump()}}})
                                     .dump())
        .error;
  };
  // The cashier has no access to the ledger page, so the voucher gives the page error; a file
  // without a record gives the attachment error instead.
  EXPECT_EQ(order({voucher}), "当前账号没有该功能的访问权限");
  // One file the author may not read is enough to refuse the whole order, even next to the
  // cashier's own upload.
  EXPECT_EQ(order({mine, pending}), "当前账号没有该附件的访问权限");
  EXPECT_EQ(
      call("SaveOwner",
           json::array(
               {{{"houseId", house}, {"name", "王五"}, {"attachments", json({pending}).dump()}}})
               .dump())
          .error,
      "当前账号没有该附件的访问权限");
  // A text that names no stored file opens nothing to anyone, so it does not stop the order.
  EXPECT_EQ(order({mine, "not a stored file"}), "");
  // The refused order must not have linked the voucher to the work-order page, which the cashier
  // can read.
  EXPECT_EQ(call("GetAttachmentDataURL", json::array({voucher}).dump()).error,
            "当前账号没有该功能的访问权限");
}

TEST(AttachmentBytes, FailWhenTheStoreIsNotOpen) {
  app::App app;
  // The session is set by hand because no store is open to log in against. With an administrator
  // signed in, the failure has to come from the missing store and not from the session check.
  app.setSession(core::SessionUser{1, "admin", "管理员", "管理员", ""});
  auto r = app.uploadAttachmentBytes("a.png", "PNG");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "本地数据库尚未就绪，请稍后重试");
}
