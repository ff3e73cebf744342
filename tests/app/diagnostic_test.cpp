// Failed calls keep their code, and an Internal failure leaves its cause in diagnostic.log
// without the values the call carried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/sqlite.h"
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
  std::string diagnostics() const {
    std::ifstream in(dir_.path() / "data" / "diagnostic.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(DiagnosticTest, RepliesCarryTheErrorCode) {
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
    core::sql::Db other;  // the table gone behind the program's back
    ASSERT_TRUE(other.open((dir_.path() / "data" / "hollenby.db").string()));
    ASSERT_TRUE(other.exec("DROP TABLE notice"));
  }
  auto r = call("SaveNotice", R"([{"title":"张三家漏水","content":"电话 13912345678"}])");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.code, "Internal");
  EXPECT_EQ(r.error, "数据库操作失败（错误码 1）");  // what the user reads stays Chinese

  std::string log = diagnostics();
  EXPECT_NE(log.find("2026-11-06 08:30:15 操作 SaveNotice 内部错误：SQLite: no such table: notice "
                     "(extended code 1); SQL: INSERT INTO notice(title, content,"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("张三"), std::string::npos) << log;
  EXPECT_EQ(log.find("13912345678"), std::string::npos) << log;
  EXPECT_EQ(fs::status(dir_.path() / "data" / "diagnostic.log").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
