#include <gtest/gtest.h>

#include <fstream>

#include "core/store.h"
#include "support/dialogs.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class AttachmentApiTest : public testing_support::AppTest {
 protected:
  AttachmentApiTest() {
    app_->setDialogs(dialogs_);
    start();
  }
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
  auto cancelled = ok("UploadAttachment");
  EXPECT_TRUE(cancelled.is_null());
  EXPECT_EQ(dialogs_->title, "选择附件");
  EXPECT_EQ(dialogs_->filter.name, "图片或 PDF");
  EXPECT_EQ(dialogs_->filter.patterns,
            (std::vector<std::string>{"*.jpg", "*.jpeg", "*.png", "*.webp", "*.pdf"}));
  EXPECT_EQ(stored(), 0u);

  dialogs_->answer = (dir_.path() / "Scan.PDF").string();
  std::ofstream(dialogs_->answer, std::ios::binary) << "foobar";
  auto a = ok("UploadAttachment");
  ASSERT_TRUE(a.is_object());
  EXPECT_EQ(a["name"], "Scan.PDF");
  EXPECT_EQ(a["size"], 6);
  const std::string path = a["path"];
  EXPECT_EQ(ok("GetAttachmentDataURL", {path}), "data:application/pdf;base64,Zm9vYmFy");
  EXPECT_EQ(err("GetAttachmentDataURL", {"hollenby.db"}), "附件路径不合法");

  const auto logBefore = logRows();
  ok("DeleteAttachment", {path});
  ok("DeleteAttachment", {path});
  EXPECT_EQ(stored(), 0u);
  EXPECT_EQ(logRows(), logBefore) << "attachment operations write no log row";
}

TEST_F(AttachmentApiTest, UploadedBytesGoThroughTheSameGuardAndChecks) {
  auto r = app_->uploadAttachmentBytes("a.png", "PNG");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "登录状态已失效，请重新登录");

  createAdmin();
  r = app_->uploadAttachmentBytes("a.gif", "GIF");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "仅支持 JPG、PNG、WEBP 图片或 PDF 文件");

  r = app_->uploadAttachmentBytes("room 1.png", "PNG");
  ASSERT_TRUE(r.ok) << r.error;
  auto a = json::parse(r.result);
  EXPECT_EQ(a["name"], "room 1.png");
  EXPECT_EQ(a["size"], 3);
  EXPECT_EQ(ok("GetAttachmentDataURL", json::array({a["path"]})), "data:image/png;base64,UE5H");
}

TEST_F(AttachmentApiTest, AccessFollowsThePagesWhoseRecordsHoldAttachments) {
  // Owners' ID cards (houses), work-order photos and ledger vouchers: reading needs one of
  // those pages, uploading and deleting write access to one.
  createAdmin();
  auto stored = app_->uploadAttachmentBytes("id.png", "PNG");
  ASSERT_TRUE(stored.ok) << stored.error;
  const std::string path = json::parse(stored.result)["path"];
  const std::string noPage = "当前账号没有该功能的访问权限",
                    readOnly = "当前账号仅有查询权限，不能修改数据";
  struct Case {
    const char *user, *role, *perms;
    std::string read, write;  // "" = allowed
  } cases[] = {
      {"staff0", "普通员工", "", noPage, noPage},
      {"staff1", "普通员工", "dashboard,fees,report", noPage, noPage},
      {"staff2", "普通员工", "houses", "", readOnly},
      {"staff3", "普通员工", "ledger", "", readOnly},
      {"cashier", "收费员", "", "", ""},
      {"engineer", "工程维修", "", "", ""},
  };
  for (const auto& c : cases) {
    signInAs(c.user, c.role, c.perms);
    auto read = call("GetAttachmentDataURL", json::array({path}).dump());
    EXPECT_EQ(read.error, c.read) << c.user;
    auto upload = app_->uploadAttachmentBytes("b.png", "PNG");
    EXPECT_EQ(upload.error, c.write) << c.user;
    // Deleting what does not exist succeeds, so only the guard can refuse it.
    auto del = call("DeleteAttachment", json::array({"attachments/none.png"}).dump());
    EXPECT_EQ(del.error, c.write) << c.user;
  }
  EXPECT_TRUE(fs::exists((*app_->db())->DataDir + "/" + path));
}

TEST(AttachmentBytes, FailWhenTheStoreIsNotOpen) {
  app::App app;
  app.setSession(core::SessionUser{1, "admin", "管理员", "管理员", ""});
  auto r = app.uploadAttachmentBytes("a.png", "PNG");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "本地数据库尚未就绪，请稍后重试");
}
