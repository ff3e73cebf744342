// Failed calls keep their code, and an Internal failure leaves its cause in diagnostic.log
// without the values the call carried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/db.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class DiagnosticTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
  }
  // A log that was never created reads as an empty string, because the iterators over an unopened
  // stream meet the end at once; the check that nothing was logged therefore works without the
  // file.
  std::string diagnostics() const {
    std::ifstream in(dir_.path() / "data" / "diagnostic.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(DiagnosticTest, RepliesCarryTheErrorCode) {
  // Arguments are kept as raw JSON text so that a case can send a wrong type, such as the number
  // 12 where ListDict takes a dictionary name.
  struct Case {
    const char* op;
    const char* args;
    const char* code;
  } cases[] = {
      {"GetFeeRecord", "[987654]", "NotFound"},
      {"SaveDict", "[{\"dtype\":\"\",\"value\":\"\"}]", "Invalid"},
      {"NoSuchOp", "[]", "Invalid"},
      {"ListDict", "[12]", "Invalid"},
  };
  for (const auto& c : cases) {
    auto r = call(c.op, c.args);
    ASSERT_FALSE(r.ok) << c.op;
    EXPECT_EQ(r.code, c.code) << c.op << ": " << r.error;
  }
  ok("Logout");
  EXPECT_EQ(call("ListDict", "[\"报修类型\"]").code, "Invalid");  // signed out
  EXPECT_EQ(diagnostics().find("内部错误"), std::string::npos) << "only Internal failures go there";
}

TEST_F(DiagnosticTest, InternalFailuresLogSqlitesTextAndTheStatementNeverTheArguments) {
  {
    // The block ends this second connection's lifetime before the call under test. SaveNotice then
    // passes its guard and fails only inside the engine, which is what makes the failure Internal.
    core::sql::Db other;  // the table gone behind the program's back
    ASSERT_TRUE((*app_->db())->Connect(other));
    ASSERT_TRUE(other.exec("DROP TABLE notice"));
  }
  auto r = call("SaveNotice", R"([{"title":"张三家漏水","content":"电话 13912345678"}])");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.code, "Internal");
  // What the user reads stays Chinese; the engine's own words go to the log.
  EXPECT_EQ(r.error, OnServer() ? "数据库操作失败（错误码 42P01）" : "数据库操作失败（错误码 1）");
  std::string log = diagnostics();
  // The expected text stops after the first two columns, so columns added later in the statement
  // do not break the check. The time is the one the fixture's clock starts at.
  EXPECT_NE(
      log.find(OnServer() ? "2026-11-06 08:30:15 操作 SaveNotice 内部错误：PostgreSQL: relation "
                            "\"notice\" does not exist (SQLSTATE 42P01); SQL: INSERT INTO "
                            "notice(title, content,"
                          : "2026-11-06 08:30:15 操作 SaveNotice 内部错误：SQLite: no such table: "
                            "notice (extended code 1); SQL: INSERT INTO notice(title, content,"),
      std::string::npos)
      << log;
  // The name and phone number were sent in title and content; the log may hold the SQL text but
  // not these values.
  EXPECT_EQ(log.find("张三"), std::string::npos) << log;
  EXPECT_EQ(log.find("13912345678"), std::string::npos) << log;
  EXPECT_EQ(fs::status(dir_.path() / "data" / "diagnostic.log").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
