// Batch generation of unpaid receivables for one item and period over the houses.
#include "core/bounds.h"
#include "core/fee.h"
#include "core/fee_rules.h"
#include "core/period.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

Result<GenerateResult> GenerateReceivables(Store& s, const GenerateInput& in) {
  if (in.itemId < 1) return fail("请选择收费项目");
  std::string period = trim(in.period);
  if (period.empty()) return fail("请填写费用期间");
  if (!validPeriod(period)) return fail(kBadPeriod);

  auto c = s.lease();
  struct Item {
    std::string method;
    int64_t unitPriceCents = 0;
    bool enabled = false;
  };
  sql::Stmt find(c.db, "SELECT method, unit_price_cents, enabled FROM fee_item WHERE id = ?");
  find.bind({in.itemId});
  auto item = sql::readOne(find, "收费项目不存在", [](sql::Row& r) {
    return Item{.method = r.text(), .unitPriceCents = r.i64(), .enabled = r.i64() == 1};
  });
  if (!item) return std::unexpected(item.error());
  if (!item->enabled) return fail("该收费项目已停用，不能生成应收");

  // The houses are read to the end before the transaction's statements run.
  struct Target {
    int64_t id;
    double area;
  };
  std::vector<Target> houses;
  {
    std::string building = trim(in.buildingNo);
    sql::Stmt st(c.db, building.empty() ? "SELECT id, area FROM house ORDER BY id"
                                        : "SELECT id, area FROM house WHERE building_no = ? "
                                          "ORDER BY id");
    if (!building.empty()) st.bind({building});
    auto r = sql::forEachRow(
        st, [&](sql::Row& row) { houses.push_back(Target{.id = row.i64(), .area = row.real()}); });
    if (!r) return std::unexpected(r.error());
  }

  GenerateResult out;
  out.total = static_cast<int64_t>(houses.size());
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  std::string now = s.Now();
  sql::Stmt ins(c.db,
                "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
                "received_cents, status, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?) "
                "ON CONFLICT(house_id, item_id, period) DO NOTHING");
  for (const auto& h : houses) {
    int64_t amount = houseAmountCents(item->method, item->unitPriceCents, h.area);
    // One bill beyond the bound fails the whole batch: a silent skip would hide it.
    if (amount > kMaxMoneyCents)
      return fail("按面积计算的应收金额超过 99,999,999.99 元，请核对房屋面积与单价");
    if (amount <= 0) {
      ++out.skipped;
      continue;
    }
    ins.reset();
    auto r = ins.bind({h.id, in.itemId, period, amount, kFeeUnpaid, now, now}).run();
    if (!r) return std::unexpected(r.error());  // the transaction rolls back on the way out
    if (c.db.changes() == 1)
      ++out.created;
    else
      ++out.skipped;
  }
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
