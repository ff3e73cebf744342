// Seed data, settings (config table) and dictionaries.
#include <array>
#include <set>
#include <string>

#include "core/dict.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

constexpr const char* kDictMissing = "字典项不存在";

// Prices are whole cents: 250 stands for 2.50.
struct SeedItem {
  const char *name, *method;
  int64_t priceCents;
  const char *cycle, *remark;
};

constexpr std::array<SeedItem, 6> kSeedItems = {{
    {"物业服务费", "按面积", 250, "月", "按建筑面积 × 单价计收"},
    {"公共能耗分摊", "按户", 3000, "月", "公共能耗按月分摊到户"},
    {"垃圾清运费", "按户", 12000, "年", "按户按年一次性收取"},
    {"电梯维护费", "按户", 30000, "年", "电梯年检与维保分摊"},
    {"车位管理费", "按车位", 8000, "月", "与停车模块车位关联"},
    {"装修管理费", "按户", 50000, "一次性", "装修备案时收取"},
}};

// Store::seed() uses the type and values; DeleteDict uses the table and column to count rows that
// hold a value. Both names are joined into SQL text, so they must stay fixed literals.
struct SeedDict {
  const char* dtype;
  std::vector<const char*> values;
  const char* refTable;  // the column whose rows block a delete
  const char* refColumn;
};

// Built on the first call and shared afterwards. A type absent from this list gets no reference
// check in DeleteDict. The income and expense types share ledger.category, so a value is counted
// there whichever of the two it belongs to.
const std::vector<SeedDict>& seedDicts() {
  static const std::vector<SeedDict> dicts = {
      {"报修类型",
       {"水电故障", "门窗损坏", "电梯故障", "门禁故障", "公共设施", "其他"},
       "workorder",
       "wtype"},
      {"收入分类", {"停车费收入", "广告位收入", "场地租赁收入", "其他收入"}, "ledger", "category"},
      {"支出分类",
       {"人员工资", "保洁耗材", "维修材料", "公共能耗", "办公费用", "其他支出"},
       "ledger",
       "category"},
      {"车位类型", {"固定", "临时", "人防"}, "parking", "ptype"},
      {"公告类型", {"通知", "停水停电", "缴费提醒", "社区活动", "紧急公告"}, "notice", "ntype"},
      {"表计类型", {"水表", "电表", "燃气表"}, "meter", "kind"},
  };
  return dicts;
}

// Marks in the config table that the meter kinds step is done. Under another name, existing
// databases would go through that step again.
constexpr const char* kMeterKindsSeeded = "meter_kinds_seeded";

// Each pair is written only where its key is missing, so a changed default leaves stored values
// alone. GetSettings and SaveSettings spell the same keys out and must be kept in step.
const std::vector<std::pair<const char*, const char*>> kSeedConfig = {
    {"community_name", "我的小区"}, {"company_name", ""},  {"urge_days", "7"},
    {"default_cycle", "月"},        {"receipt_title", ""}, {"receipt_prefix", "SF"},
};

}  // namespace

// Can be run again on a filled database. Fee items and dictionaries go in only when their table is
// entirely empty: one deleted row is not restored, but a table emptied by hand is filled again.
// Config is completed key by key, and the first error ends the work.
Status Store::seed() {
  auto c = lease();
  auto items = sql::scalarInt(c.db, "SELECT COUNT(*) FROM fee_item");
  if (!items) return std::unexpected(items.error());
  if (*items == 0) {
    std::string now = Now();
    for (const auto& it : kSeedItems) {
      sql::Stmt st(c.db,
                   "INSERT INTO fee_item(name, method, unit_price_cents, cycle, enabled, remark, "
                   "created_at) VALUES (?, ?, ?, ?, 1, ?, ?)");
      if (auto r = st.bind({it.name, it.method, it.priceCents, it.cycle, it.remark, now}).run(); !r)
        return r;
    }
  }
  auto dicts = sql::scalarInt(c.db, "SELECT COUNT(*) FROM dict");
  if (!dicts) return std::unexpected(dicts.error());
  if (*dicts == 0) {
    std::string now = Now();
    for (const auto& d : seedDicts()) {
      // Numbering restarts at 1 for each type, so the order of the list above becomes the order in
      // which ListDict returns the values.
      int64_t sort = 1;
      for (const char* v : d.values) {
        sql::Stmt st(c.db,
                     "INSERT INTO dict(dtype, value, sort, enabled, created_at) "
                     "VALUES (?, ?, ?, 1, ?)");
        if (auto r = st.bind({d.dtype, v, sort++, now}).run(); !r) return r;
      }
    }
  }
  // Only missing keys are written: a start with every key present writes nothing.
  std::set<std::string, std::less<>> present;
  // Read after the dictionaries are filled but before any config write; both config steps below
  // decide from this one set.
  sql::Stmt keys(c.db, "SELECT key FROM config");
  if (auto r = sql::forEachRow(keys, [&](sql::Row& row) { present.insert(row.text()); }); !r)
    return r;
  // Meter kinds came after the other dictionaries: a database made before them gets them
  // once, and an office that later removes them is not given them again.
  if (!present.contains(kMeterKindsSeeded)) {
    // On a new database the block above has just inserted the three meter kinds, so this counts 3,
    // the loop skips every type and only the marker is written.
    auto kinds = sql::scalarInt(c.db, "SELECT COUNT(*) FROM dict WHERE dtype = ?", {"表计类型"});
    if (!kinds) return std::unexpected(kinds.error());
    for (const auto& d : seedDicts()) {
      if (*kinds > 0 || std::string_view(d.dtype) != "表计类型") continue;
      int64_t sort = 1;
      std::string now = Now();
      for (const char* v : d.values) {
        sql::Stmt st(c.db,
                     "INSERT INTO dict(dtype, value, sort, enabled, created_at) "
                     "VALUES (?, ?, ?, 1, ?) ON CONFLICT DO NOTHING");
        if (auto r = st.bind({d.dtype, v, sort++, now}).run(); !r) return r;
      }
    }
    // Written even when the kinds were already there; from then on, removing them is final.
    sql::Stmt st(c.db, "INSERT INTO config(key, value) VALUES (?, '1') ON CONFLICT DO NOTHING");
    if (auto r = st.bind({kMeterKindsSeeded}).run(); !r) return r;
  }
  for (const auto& [key, value] : kSeedConfig) {
    if (present.contains(key)) continue;
    sql::Stmt st(c.db, "INSERT INTO config(key, value) VALUES (?, ?) ON CONFLICT DO NOTHING");
    if (auto r = st.bind({key, value}).run(); !r) return r;
  }
  return {};
}

// Returns the whole table, including the seeding marker and not just the keys that Settings knows.
Result<std::map<std::string, std::string>> Config(Store& s) {
  auto c = s.lease();
  sql::Stmt st(c.db, "SELECT key, value FROM config");
  std::map<std::string, std::string> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    std::string key = row.text();  // read first: the columns come in order
    out[key] = row.text();
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

// All values are stored or none: an early return lets the destructor of tx roll back. Keys absent
// from the map keep their stored values.
Status SetConfig(Store& s, const std::map<std::string, std::string>& values) {
  auto c = s.lease();
  sql::Transaction tx(c.db);
  // Without this check the inserts would run outside a transaction and take effect one by one.
  if (!tx.begun()) return tx.begun();
  for (const auto& [key, value] : values) {
    sql::Stmt st(c.db,
                 "INSERT INTO config(key, value) VALUES (?, ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    // On a failure st is destroyed before tx, so its cursor has been reset by the time the
    // rollback runs.
    if (auto r = st.bind({key, value}).run(); !r) return r;
  }
  return tx.commit();
}

Result<Settings> GetSettings(Store& s) {
  auto cfg = Config(s);
  if (!cfg) return std::unexpected(cfg.error());
  // A missing key reads as an empty string, not an error. The initialisers below are positional,
  // so they must follow the field order of Settings.
  auto get = [&](const char* key) {
    auto it = cfg->find(key);
    return it == cfg->end() ? std::string() : it->second;
  };
  return Settings{get("community_name"), get("company_name"),  ParseIntDefault(get("urge_days"), 7),
                  get("default_cycle"),  get("receipt_title"), get("receipt_prefix")};
}

Status SaveSettings(Store& s, Settings in) {
  // Out of range means back to the default, not to the nearest bound: 120 becomes 7, not 90, while
  // 0 and 90 are kept.
  if (in.urgeDays < 0 || in.urgeDays > 90) in.urgeDays = 7;
  return SetConfig(s, {{"community_name", in.communityName},
                       {"company_name", in.companyName},
                       {"urge_days", std::to_string(in.urgeDays)},
                       {"default_cycle", in.defaultCycle},
                       {"receipt_title", in.receiptTitle},
                       {"receipt_prefix", in.receiptPrefix}});
}

namespace {

// One type's entries (every type when dtype is blank) in their order.
sql::Filter dictWhere(const std::string& dtype) {
  sql::Filter f;
  // Trimming only decides whether to filter; the type is bound exactly as given.
  if (!trim(dtype).empty()) f.add("dtype = ?", {dtype});
  return f;
}

// The columns must match readDict in number and order. The id at the end settles equal sort
// numbers, so the order is the same on each call.
std::string dictRowsSql(const sql::Filter& f) {
  return "SELECT id, dtype, value, sort, enabled FROM dict" + f.clause() +
         " ORDER BY dtype, sort, id";
}

// Braced initialisers are evaluated left to right, so the reads follow the SELECT. forEachRow
// checks how many columns were read, not which: two swapped text columns would go unnoticed.
Dict readDict(sql::Row& row) {
  return Dict{.id = row.i64(),
              .dtype = row.text(),
              .value = row.text(),
              .sort = row.i64(),
              .enabled = row.i64() == 1};
}

}  // namespace

Result<std::vector<Dict>> ListDict(Store& s, const std::string& dtype) {
  sql::Filter f = dictWhere(dtype);
  auto c = s.lease();
  sql::Stmt st(c.db, dictRowsSql(f));
  st.bind(f.args);
  std::vector<Dict> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readDict(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

// Uses the same filter, SQL and row reader as ListDict, so a change to any of them affects both.
Result<CursorPtr<Dict>> OpenDictCursor(Store& s, const std::string& dtype) {
  sql::Filter f = dictWhere(dtype);
  return OpenStmtCursor<Dict>(s, dictRowsSql(f), f.args, readDict);
}

// An id of 0 or less inserts, any other updates. The value is trimmed before the checks, so what
// is compared is also what gets stored.
Status SaveDict(Store& s, Dict d) {
  d.value = trim(d.value);
  if (trim(d.dtype).empty()) return fail("字典类型不能为空");
  if (d.value.empty()) return fail("字典值不能为空");
  auto c = s.lease();
  if (d.id <= 0) {
    auto n = sql::scalarInt(c.db, "SELECT COUNT(*) FROM dict WHERE dtype = ? AND value = ?",
                            {d.dtype, d.value});
    if (!n) return std::unexpected(n.error());
    if (*n > 0) return fail("同一类型下已存在该值");
    sql::Stmt st(
        c.db, "INSERT INTO dict(dtype, value, sort, enabled, created_at) VALUES (?, ?, ?, ?, ?)");
    return st.bind({d.dtype, d.value, d.sort, d.enabled, s.Now()}).run();
  }
  // Leaves the row itself out of the count: saving entry 5 with its value unchanged finds 0
  // duplicates and goes on.
  auto n =
      sql::scalarInt(c.db, "SELECT COUNT(*) FROM dict WHERE dtype = ? AND value = ? AND id <> ?",
                     {d.dtype, d.value, d.id});
  if (!n) return std::unexpected(n.error());
  if (*n > 0) return fail("同一类型下已存在该值");
  // The type is not updated, so an entry stays in the dictionary it was created in.
  sql::Stmt st(c.db, "UPDATE dict SET value = ?, sort = ?, enabled = ? WHERE id = ?");
  if (auto r = st.bind({d.value, d.sort, d.enabled, d.id}).run(); !r) {
    // the row's own type may differ from the argument's: the unique index then decides
    if (r.error().code == ErrorCode::Conflict) return fail("同一类型下已存在该值");
    return r;
  }
  // Must directly follow the update, as changes() speaks of the last write. Matched rows count
  // even when their values stay the same, so 0 means there is no such id.
  if (c.db.changes() == 0) return fail(kDictMissing, ErrorCode::NotFound);
  return {};
}

// Business rows are matched by the value's text, not by the entry's id, so the entry is read first
// to learn its type and value.
Status DeleteDict(Store& s, int64_t id) {
  auto c = s.lease();
  struct Entry {
    std::string dtype, value;
  };
  sql::Stmt st(c.db, "SELECT dtype, value FROM dict WHERE id = ?");
  st.bind({id});
  // Entry owns copies of both strings, which stay valid after readOne has reset the statement.
  auto entry = sql::readOne(
      st, kDictMissing, [](sql::Row& r) { return Entry{.dtype = r.text(), .value = r.text()}; });
  if (!entry) return std::unexpected(entry.error());
  const auto& [dtype, value] = *entry;
  for (const auto& d : seedDicts()) {
    if (dtype != d.dtype) continue;
    // The table and column come from seedDicts(), as names cannot be bound; the value itself is
    // bound.
    auto n = sql::scalarInt(
        c.db, std::string("SELECT COUNT(*) FROM ") + d.refTable + " WHERE " + d.refColumn + " = ?",
        {value});
    if (!n) return std::unexpected(n.error());
    if (*n > 0)
      return fail("该字典项已被 " + std::to_string(*n) + " 条业务数据引用，不能删除；可改为停用");
  }
  sql::Stmt del(c.db, "DELETE FROM dict WHERE id = ?");
  if (auto r = del.bind({id}).run(); !r) return r;
  // Catches an entry that was read above but was no longer there to delete.
  if (c.db.changes() == 0) return fail(kDictMissing, ErrorCode::NotFound);
  return {};
}

}  // namespace core
