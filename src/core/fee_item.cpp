// Fee items: the list with reference counts, save with its checks, guarded delete and the
// suggested amount of one house.
#include <array>
#include <string_view>

#include "core/bounds.h"
#include "core/fee_item.h"
#include "core/fee_rules.h"
#include "core/meter.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Reads fee items through one shared SELECT, whose column order the row readers rely on, and
// writes them to two tables: fee_item holds the item itself, fee_item_usage the meter kind and
// finer price of a metered one. A save checks the plain fields first, then takes the lease for the
// checks that need the database, and writes both tables in one transaction. The suggested amount
// reads a house's area and an item's method and price and leaves the arithmetic to
// houseAmountCents.
constexpr std::array<std::string_view, 4> kMethods = {"按面积", "按户", "按车位", "按用量"};
constexpr std::array<std::string_view, 4> kCycles = {"月", "季", "年", "一次性"};

constexpr const char* kItemMissing = "收费项目不存在";

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& values, const std::string& v) {
  for (auto x : values)
    if (x == v) return true;
  return false;
}

// The seven columns of kItemColumns, then the metered price; refCount stays 0.
FeeItem readItem(sql::Row& r) {
  // Initialisers in braces run left to right and each read takes the next column, so their order
  // must stay that of kItemColumns.
  FeeItem item{.id = r.i64(),
               .name = r.text(),
               .method = r.text(),
               .unitPriceCents = r.i64(),
               .cycle = r.text(),
               .enabled = r.i64() == 1,
               .remark = r.text()};
  item.meterKind = r.text();
  item.unitPriceMilli = r.i64();
  return item;
}

// An item with no usage row gives NULL in the last two columns; COALESCE turns that into '' and 0,
// so the reader needs no null case.
constexpr const char* kItemColumns =
    "SELECT fee_item.id, name, method, unit_price_cents, cycle, enabled, remark, "
    "COALESCE(u.meter_kind, ''), COALESCE(u.unit_price_milli, 0)";
constexpr const char* kItemFrom =
    " FROM fee_item LEFT JOIN fee_item_usage u ON u.item_id = fee_item.id";

// The list's rows in id order. Each item's records as fee_item_stats keeps them: one row per
// item, never the records.
std::string itemRowsSql(bool all) {
  // The count goes straight after kItemColumns because readListedItem reads it last; an item with
  // no fee_item_stats row counts 0.
  return std::string(kItemColumns) +
         ", COALESCE((SELECT records FROM fee_item_stats r WHERE r.item_id = "
         "fee_item.id), 0)" +
         kItemFrom + (all ? "" : " WHERE enabled = 1") + " ORDER BY fee_item.id";
}

FeeItem readListedItem(sql::Row& row) {
  // readItem must run first: it uses up the nine shared columns and leaves the row at the count.
  FeeItem item = readItem(row);
  item.refCount = row.i64();
  return item;
}

}  // namespace

Result<std::vector<FeeItem>> ListFeeItems(Store& s, bool all) {
  auto c = s.lease();
  sql::Stmt st(c.db, itemRowsSql(all));
  std::vector<FeeItem> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readListedItem(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<CursorPtr<FeeItem>> OpenFeeItemCursor(Store& s, bool all) {
  // Shares its SQL and reader with ListFeeItems, so export and list cannot drift apart; the empty
  // braces mean no bound values.
  return OpenStmtCursor<FeeItem>(s, itemRowsSql(all), {}, readListedItem);
}

namespace {

// The metered price beside the item: kept for "按用量", removed for every other method.
Status saveUsagePrice(sql::Db& db, int64_t itemId, const FeeItem& item) {
  // Matters when a metered item changes its method: the old row would otherwise still be joined to
  // it on every read. For an item without a row the DELETE matches nothing and succeeds.
  if (item.method != kMethodUse) {
    sql::Stmt st(db, "DELETE FROM fee_item_usage WHERE item_id = ?");
    return st.bind({itemId}).run();
  }
  // The first metered save inserts the row and later ones overwrite it, so an item keeps at most
  // one.
  sql::Stmt st(db,
               "INSERT INTO fee_item_usage(item_id, meter_kind, unit_price_milli) VALUES (?, ?, ?) "
               "ON CONFLICT(item_id) DO UPDATE SET meter_kind = excluded.meter_kind, "
               "unit_price_milli = excluded.unit_price_milli");
  return st.bind({itemId, item.meterKind, item.unitPriceMilli}).run();
}

}  // namespace

// The item is a copy, so trimming the name and deriving the price do not reach the caller's
// record.
Status SaveFeeItem(Store& s, FeeItem item) {
  item.name = trim(item.name);
  if (item.name.empty()) return fail("请填写收费项目名称");
  if (!oneOf(kMethods, item.method)) return fail("请选择有效的计费方式");
  if (!oneOf(kCycles, item.cycle)) return fail("请选择有效的收费周期");
  bool metered = item.method == kMethodUse;
  // A metered item's incoming unitPriceCents is overwritten: 1234 tenths of a fen gives 123 fen,
  // 1235 gives 123 + 1 = 124. Using the remainder instead of adding 5 first cannot overflow.
  if (metered) {
    // Must come before the rounding: -4 / 10 is 0 in integer division, so the check on cents below
    // would let it pass.
    if (item.unitPriceMilli < 0) return fail("单价不能为负数");
    // The price per unit is shown in fen where only fen fit (lists, the export).
    item.unitPriceCents = item.unitPriceMilli / 10 + (item.unitPriceMilli % 10 >= 5 ? 1 : 0);
  }
  if (item.unitPriceCents < 0) return fail("单价不能为负数");
  // For a metered item this bounds the rounded price, and through it unitPriceMilli.
  if (auto r = checkMoney(item.unitPriceCents, "单价"); !r) return r;

  auto c = s.lease();
  if (metered) {
    item.meterKind = trim(item.meterKind);
    // Only an enabled dictionary value counts, so an item whose meter kind was disabled later
    // cannot be saved again until another kind is chosen.
    auto kind = sql::scalarInt(
        c.db, "SELECT COUNT(*) FROM dict WHERE dtype = ? AND value = ? AND enabled = 1",
        {kMeterKindDict, item.meterKind});
    if (!kind) return std::unexpected(kind.error());
    if (item.meterKind.empty() || *kind == 0) return fail("请选择按用量计费的表计类型");
  }
  // An edited item leaves itself out, so saving it under its own name passes. A new one compares
  // against id 0 instead. Disabled items still hold their names.
  auto taken = sql::scalarInt(c.db, "SELECT COUNT(*) FROM fee_item WHERE name = ? AND id <> ?",
                              {item.name, item.id > 0 ? item.id : int64_t{0}});
  if (!taken) return std::unexpected(taken.error());
  if (*taken > 0) return fail("收费项目名称已存在");
  // Covers both tables: any return before commit rolls back, so an item is never stored without
  // its metered price.
  sql::Transaction tx(c.db);
  if (!tx.begun()) return tx.begun();
  if (item.id <= 0) {
    sql::Stmt st(c.db,
                 "INSERT INTO fee_item(name, method, unit_price_cents, cycle, enabled, remark, "
                 "created_at) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id");
    // The new id is needed at once as the key of the usage row.
    auto id = sql::insertedId(st.bind({item.name, item.method, item.unitPriceCents, item.cycle,
                                       item.enabled, item.remark, s.Now()}));
    if (!id) return std::unexpected(id.error());
    if (auto r = saveUsagePrice(c.db, *id, item); !r) return r;
    return tx.commit();
  }
  sql::Stmt st(c.db,
               "UPDATE fee_item SET name = ?, method = ?, unit_price_cents = ?, cycle = ?, "
               "enabled = ?, remark = ? WHERE id = ?");
  auto r = st.bind({item.name, item.method, item.unitPriceCents, item.cycle, item.enabled,
                    item.remark, item.id})
               .run();
  if (!r) return r;
  // An UPDATE that matches no row is no error, so the change count is what reveals a missing id.
  // Read it before saveUsagePrice runs another statement.
  if (c.db.changes() == 0) return fail(kItemMissing, ErrorCode::NotFound);
  if (auto u = saveUsagePrice(c.db, item.id, item); !u) return u;
  return tx.commit();
}

Status DeleteFeeItem(Store& s, int64_t id) {
  auto c = s.lease();
  // Counts fee_record directly rather than taking the figure from fee_item_stats that the list
  // shows.
  auto refs = sql::scalarInt(c.db, "SELECT COUNT(*) FROM fee_record WHERE item_id = ?", {id});
  if (!refs) return std::unexpected(refs.error());
  if (*refs > 0)
    return fail("该收费项目已被 " + std::to_string(*refs) +
                " 条收费记录引用，不能删除；可改为停用");
  sql::Stmt st(c.db, "DELETE FROM fee_item WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kItemMissing, ErrorCode::NotFound);
  return {};
}

std::string FirstFeeItemName(Store& s) {
  auto c = s.lease();
  // Stays as the answer when the table is empty or the query fails, since the result of the read
  // is dropped.
  std::string name = "物业服务费";
  sql::Stmt st(c.db, "SELECT name FROM fee_item ORDER BY id LIMIT 1");
  (void)sql::forEachRow(st, [&](sql::Row& r) { name = r.text(); });
  return name;
}

Result<int64_t> SuggestedReceivable(Store& s, int64_t houseId, int64_t itemId) {
  auto c = s.lease();
  sql::Stmt house(c.db, "SELECT area FROM house WHERE id = ?");
  house.bind({houseId});
  auto area = sql::readOne(house, "房屋不存在", [](sql::Row& r) { return r.real(); });
  if (!area) return std::unexpected(area.error());

  struct Price {
    std::string method;
    int64_t unitPriceCents = 0;
  };
  sql::Stmt item(c.db, "SELECT method, unit_price_cents FROM fee_item WHERE id = ?");
  item.bind({itemId});
  auto price = sql::readOne(item, kItemMissing, [](sql::Row& r) {
    return Price{.method = r.text(), .unitPriceCents = r.i64()};
  });
  if (!price) return std::unexpected(price.error());
  // A metered charge depends on a period's readings, which a suggestion has none of.
  if (price->method == kMethodUse) return int64_t{0};
  // With "按面积", 155 fen and 88.33 give 13691.15, rounded to 13691 fen; with "按户" the 155 comes
  // back unchanged and the area plays no part.
  int64_t amount = houseAmountCents(price->method, price->unitPriceCents, *area);
  if (auto r = checkMoney(amount, "应收金额"); !r) return std::unexpected(r.error());
  return amount;
}

Result<FeeItem> FeeItemByID(Store& s, int64_t id) {
  auto c = s.lease();
  // Leaves out the count column, so the rows fit readItem and not readListedItem.
  sql::Stmt st(c.db, std::string(kItemColumns) + kItemFrom + " WHERE fee_item.id = ?");
  st.bind({id});
  return sql::readOne(st, kNoRows, readItem);
}

}  // namespace core
