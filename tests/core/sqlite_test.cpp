// The SQLite wrapper: error codes from extended result codes, and the checked row reader.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>

#include "core/db.h"
#include "support/fixture.h"

namespace {

using core::ErrorCode;
using namespace core::sql;

class SqliteTest : public testing_support::StoreTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open((dir_.path() / "t.db").string()));
    ASSERT_TRUE(
        db.exec("PRAGMA foreign_keys = ON;"
                "CREATE TABLE p(id INTEGER PRIMARY KEY, code TEXT UNIQUE);"
                "CREATE TABLE c(id INTEGER PRIMARY KEY, p_id INTEGER REFERENCES p(id));"
                "INSERT INTO p(id, code) VALUES (1, 'A');"));
  }
  Db db;
};

// Each failing statement goes through both Stmt::run() and Db::exec(), which must agree on the
// code. A taken UNIQUE value and a taken primary key are both Conflict; p_id 9 has no parent row,
// so it is Reference.
TEST_F(SqliteTest, ConstraintFailuresCarryTheirCode) {
  struct Case {
    const char* sql;
    ErrorCode code;
  } cases[] = {
      {"INSERT INTO p(id, code) VALUES (2, 'A')", ErrorCode::Conflict},
      {"INSERT INTO p(id, code) VALUES (1, 'B')", ErrorCode::Conflict},
      {"INSERT INTO c(p_id) VALUES (9)", ErrorCode::Reference},
      {"INSERT INTO nowhere VALUES (1)", ErrorCode::Internal},
  };
  for (const auto& k : cases) {
    // Nothing is checked here: a text that cannot be prepared, such as the one on the table
    // nowhere, reports its error from run().
    Stmt st(db, k.sql);
    auto r = st.run();
    ASSERT_FALSE(r) << k.sql;
    EXPECT_EQ(r.error().code, k.code) << k.sql << ": " << r.error().message;
    // No Latin letter may appear in the message, which shows that SQLite's English text stays out
    // of it.
    EXPECT_EQ(
        r.error().message.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
        std::string::npos)
        << r.error().message;
    auto e = db.exec(k.sql);
    ASSERT_FALSE(e) << k.sql;
    EXPECT_EQ(e.error().code, k.code) << k.sql;
  }
}

// The user reads Chinese; the detail keeps SQLite's own text and code and the statement's
// first line, never a bound value.
TEST_F(SqliteTest, FailuresKeepSqlitesTextAndTheStatementsFirstLineInTheirDetail) {
  // SQLite's length() counts characters of a text, not bytes: the value bound below has four, so
  // it breaks the limit of at most two.
  ASSERT_TRUE(db.exec("CREATE TABLE t(a TEXT NOT NULL CHECK (length(a) < 3))"));
  // The line break is deliberate: the detail must end at "(a)" and leave out the VALUES line.
  Stmt st(db, "INSERT INTO t (a)\n  VALUES (?)");
  auto r = st.bind({"王秘密值"}).run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ErrorCode::Internal);
  EXPECT_EQ(r.error().message, "数据不符合要求（错误码 275）");
  EXPECT_EQ(r.error().detail,
            "SQLite: CHECK constraint failed: length(a) < 3 (extended code 275); SQL: INSERT INTO "
            "t (a)");

  // The text opens with a blank line and an indent. The detail must skip both and quote the first
  // line that says something, without the WHERE line.
  Stmt missing(db, "\n  SELECT id FROM nowhere\n WHERE id = ?");
  auto m = missing.step();
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().detail,
            "SQLite: no such table: nowhere (extended code 1); SQL: SELECT id FROM nowhere");
  // wrap() keeps the detail with the code.
  auto wrapped = core::wrap("保存失败", m.error());
  EXPECT_EQ(wrapped.error().detail, m.error().detail);
  EXPECT_EQ(wrapped.error().code, ErrorCode::Internal);
}

// The callback's reads are counted against the columns of the query, so a SELECT and its reader
// cannot drift apart unnoticed. Reading fewer or more columns than there are is Internal, while a
// query with no row is NotFound.
TEST_F(SqliteTest, RowReaderChecksTheColumnCount) {
  struct P {
    int64_t id = 0;
    std::string code;
  };
  std::vector<P> got;
  Stmt exact(db, "SELECT id, code FROM p");
  // Braced initializers are evaluated from left to right, so i64() takes the first column and
  // text() the second. As arguments of an ordinary function call they would have no fixed order.
  ASSERT_TRUE(
      forEachRow(exact, [&](Row& r) { got.push_back(P{.id = r.i64(), .code = r.text()}); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, "A");

  // Three columns, two reads: the third is left over.
  Stmt extra(db, "SELECT id, code, 1 FROM p");
  auto tooFew =
      forEachRow(extra, [&](Row& r) { got.push_back(P{.id = r.i64(), .code = r.text()}); });
  ASSERT_FALSE(tooFew);
  EXPECT_EQ(tooFew.error().code, ErrorCode::Internal);

  // One column, two reads: text() asks for a column that is not there.
  Stmt shortSt(db, "SELECT id FROM p");
  auto tooMany = readOne(shortSt, "无", [](Row& r) { return P{.id = r.i64(), .code = r.text()}; });
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().code, ErrorCode::Internal);

  Stmt none(db, "SELECT id FROM p WHERE id = 7");
  // With no row the callback has nothing to read, and the text passed in becomes the error's
  // message.
  auto missing = readOne(none, "记录不存在", [](Row& r) { return r.i64(); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "记录不存在");
  EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
}

// Statements kept for reuse must come back as fresh as a new prepare: no old binding, no
// read left open, nothing carried across a reopen, and the number kept bounded.
int statementsOf(Db& db, bool busyOnly = false) {
  int n = 0;
  // Starting from null, sqlite3_next_stmt walks every statement the connection still holds,
  // including those kept for reuse. A busy one has been stepped but neither finished nor reset.
  for (sqlite3_stmt* st = sqlite3_next_stmt(db.handle(), nullptr); st;
       st = sqlite3_next_stmt(db.handle(), st))
    n += !busyOnly || sqlite3_stmt_busy(st);
  return n;
}

TEST_F(SqliteTest, ReusedStatementsStartFresh) {
  // The Stmt ends with each call, which hands its statement back. The second call has the same
  // text and so gets the same statement again.
  auto value = [&](bool bindFirst) {
    // Shows whether ?1 is bound: 0 after binding 5, 1 when nothing is bound, since SQLite reads an
    // unbound parameter as NULL.
    Stmt st(db, "SELECT ?1 IS NULL, (SELECT COUNT(*) FROM p)");
    if (bindFirst) st.bind({int64_t{5}});
    EXPECT_EQ(st.step().value_or(false), true);
    return st.i64(0);
  };
  EXPECT_EQ(value(true), 0);
  EXPECT_EQ(value(false), 1) << "a binding of the previous use leaked into the next";
  EXPECT_EQ(statementsOf(db), 1) << "the same text is prepared once";

  {
    // One step stops on the first row, before the end of the result, so the statement is still
    // reading when it is dropped.
    Stmt half(db, "SELECT id FROM p");
    ASSERT_TRUE(half.step().value_or(false));
  }  // dropped mid-read
  EXPECT_EQ(statementsOf(db, true), 0) << "a kept statement still holds its read open";
  EXPECT_TRUE(db.exec("INSERT INTO p(id, code) VALUES (2, 'B')"));
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM p").value_or(-1), 2);

  // 200 different texts, each a statement of its own: without a limit at least 200 would stay
  // prepared.
  for (int i = 0; i < 200; ++i) (void)scalarInt(db, "SELECT " + std::to_string(i));
  EXPECT_LE(statementsOf(db), 64) << "the cache grows without bound";
}

TEST_F(SqliteTest, StatementsDoNotOutliveTheirConnection) {
  std::string path = (dir_.path() / "t.db").string();
  // Held by pointer so that the test can destroy it after the connection has been closed and
  // opened again.
  auto st = std::make_unique<Stmt>(db, "SELECT code FROM p");
  db.close();
  ASSERT_TRUE(db.open(path));
  st.reset();  // its connection is gone: finalized, not kept for the new one
  EXPECT_EQ(statementsOf(db), 0);
  EXPECT_EQ(scalarInt(db, "SELECT COUNT(*) FROM p").value_or(-1), 1);
  // SQLite refuses DROP TABLE while a SELECT on the same connection is unfinished, so this also
  // shows that the count above left none running.
  EXPECT_TRUE(db.exec("CREATE TABLE q(x); DROP TABLE q;"))
      << "kept statements block no schema change";
}

// The lists' keyword and day-range conditions.
TEST_F(SqliteTest, FilterHelpersWriteTheKeywordAndDayRangeConditions) {
  auto texts = [](const Filter& f) {
    std::vector<std::string> out;
    for (const auto& v : f.args) out.push_back(v.t);
    return out;
  };
  struct Case {
    const char* name;
    std::function<void(Filter&)> build;
    std::string sql;
    std::vector<std::string> args;
  } cases[] = {
      {"blank keyword",
       [](Filter& f) {
         // The result tells whether a condition was added; for a blank keyword the filter stays as
         // it was.
         EXPECT_FALSE(f.addKeyword(" \t", {"a", "b"}));
       },
       "",
       {}},
      {"keyword trimmed, one pattern a column",
       [](Filter& f) {
         EXPECT_TRUE(f.addKeyword(" 王 ", {"a", "(b || c)"}));
       },
       " AND (a LIKE ? OR (b || c) LIKE ?)",
       {"%王%", "%王%"}},
      {"% and _ not escaped",
       [](Filter& f) { f.addKeyword("5%_", {"a"}); },
       " AND (a LIKE ?)",
       {"%5%_%"}},
      {"own condition: every ? bound",
       [](Filter& f) {
         // The caller writes the condition here, and the pattern is bound once for each ? in it,
         // two in this case.
         EXPECT_TRUE(f.addKeywordIn("x", "(a LIKE ? OR id IN (SELECT 1 WHERE b LIKE ?))"));
       },
       " AND (a LIKE ? OR id IN (SELECT 1 WHERE b LIKE ?))",
       {"%x%", "%x%"}},
      {"day range",
       [](Filter& f) { f.addDayRange("t", "2026-01-01", "2026-01-31"); },
       " AND t >= ? AND t <= ?",
       {"2026-01-01 00:00:00", "2026-01-31 23:59:59"}},
      {"from only",
       [](Filter& f) { f.addDayRange("t", "2026-01-01", ""); },
       " AND t >= ?",
       {"2026-01-01 00:00:00"}},
      {"to only, not trimmed",
       [](Filter& f) { f.addDayRange("t", "", " 2026-01-31"); },
       " AND t <= ?",
       {" 2026-01-31 23:59:59"}},
      {"no dates", [](Filter& f) { f.addDayRange("t", "", ""); }, "", {}},
  };
  // SQL and arguments are compared together, because the number of ? must match the number of
  // bound values. Every condition starts with " AND ", so conditions can follow one another.
  for (const auto& c : cases) {
    Filter f;
    c.build(f);
    EXPECT_EQ(f.sql, c.sql) << c.name;
    EXPECT_EQ(texts(f), c.args) << c.name;
  }

  // Against rows: "%" and "_" typed keep LIKE's meaning; the to-date's last second is in.
  ASSERT_TRUE(db.exec(
      "CREATE TABLE k(name TEXT, at TEXT);"
      "INSERT INTO k VALUES ('50%折扣', '2026-01-31 23:59:59'), ('a_b', '2026-02-01 00:00:00'),"
      "('axb', '2026-01-01 00:00:00'), ('abc', '2025-12-31 23:59:59');"));
  auto names = [&](const Filter& f) {
    std::vector<std::string> out;
    // Rowid order is the order of insertion, which lets the results be compared as plain lists.
    Stmt st(db, "SELECT name FROM k" + f.where() + " ORDER BY rowid");
    st.bind(f.args);
    EXPECT_TRUE(forEachRow(st, [&](Row& r) { out.push_back(r.text()); }));
    return out;
  };
  using Names = std::vector<std::string>;
  Filter pct, underscore, range;
  pct.addKeyword("%", {"name"});
  underscore.addKeyword("a_b", {"name"});
  range.addDayRange("at", "2026-01-01", "2026-01-31");
  // "%" becomes the pattern "%%%", which matches every name. "%a_b%" takes any one character
  // between a and b, so axb is found and abc is not.
  EXPECT_EQ(names(pct), (Names{"50%折扣", "a_b", "axb", "abc"}));
  EXPECT_EQ(names(underscore), (Names{"a_b", "axb"}));
  // The row at 2026-02-01 00:00:00 is one second too late and the one at 2025-12-31 23:59:59 one
  // second too early; the two on the bounds stay.
  EXPECT_EQ(names(range), (Names{"50%折扣", "axb"}));
}

}  // namespace
