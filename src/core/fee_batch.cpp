// Batch generation of unpaid receivables for one item and period over the houses.
#include <fmt/format.h>

#include "core/bounds.h"
#include "core/fee.h"
#include "core/fee_rules.h"
#include "core/meter.h"
#include "core/period.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// The pricing of the fee item being billed. An item without a fee_item_usage row has an empty
// meterKind and a unitPriceMilli of 0; areaTargets uses only method and unitPriceCents, useTargets
// only the last two fields.
struct Item {
  std::string method;
  int64_t unitPriceCents = 0;
  bool enabled = false;
  std::string meterKind;
  int64_t unitPriceMilli = 0;
};

// One house of the batch: its amount, or why it gets no record.
struct Target {
  int64_t id = 0;
  int64_t amount = 0;
  // Filled by useTargets alone. A non-empty reason goes with an amount of 0, which is what keeps
  // the house out of the insert loop.
  std::string roomText, reason;
};

// The middle of a message: the caller puts the way of calculation before it and the two things to
// check after it.
constexpr const char* kTooMuch = "应收金额超过 99,999,999.99 元，请核对";

Result<std::vector<Target>> areaTargets(sql::Db& db, const Item& item,
                                        const std::string& building) {
  std::vector<Target> out;
  sql::Stmt st(db, building.empty() ? "SELECT id, area FROM house ORDER BY id"
                                    : "SELECT id, area FROM house WHERE building_no = ? "
                                      "ORDER BY id");
  // Only the statement with a building has a placeholder to bind.
  if (!building.empty()) st.bind({building});
  bool tooMuch = false;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    int64_t id = row.i64();
    int64_t amount = houseAmountCents(item.method, item.unitPriceCents, row.real());
    // Only noted here, so the rows are read to the end and a read error is reported ahead of this
    // one.
    tooMuch = tooMuch || amount > kMaxMoneyCents;
    out.push_back(Target{.id = id, .amount = amount});
  });
  if (!r) return std::unexpected(r.error());
  // One bill beyond the bound fails the whole batch: a silent skip would hide it.
  if (tooMuch) return fail(std::string("按面积计算的") + kTooMuch + "房屋面积与单价");
  return out;
}

// Each house's use of the item's meter kind in the period, over the meters in use then; a
// house with a meter left unread is skipped, never billed for part of its use.
Result<std::vector<Target>> useTargets(sql::Db& db, const Item& item, const std::string& period,
                                       const std::string& building) {
  // The LEFT JOINs keep houses without meters and meters without readings, and COUNT(r.id) passes
  // over the missing readings, so readings < meters means some are unread. Periods compare as
  // text: for 2026-11 a meter started in 2026-12 is left out, while one closed in 2026-11 still
  // counts.
  std::string sql =
      "SELECT h.id, h.building_no, h.unit_no, h.room_no, COALESCE(u.meters, 0), "
      "COALESCE(u.readings, 0), COALESCE(u.used, 0) FROM house h LEFT JOIN (SELECT m.house_id "
      "AS house_id, COUNT(*) AS meters, COUNT(r.id) AS readings, SUM(COALESCE(r.use_amount, 0)) "
      "AS used FROM meter m LEFT JOIN meter_reading r ON r.meter_id = m.id AND r.period = ? "
      "WHERE m.kind = ? AND (m.start_period = '' OR m.start_period <= ?) AND (m.status = ? OR "
      "m.closed_period >= ?) GROUP BY m.house_id) AS u ON u.house_id = h.id";
  // In the order of the placeholders: the reading's period, the kind, the start limit, the status,
  // the closing limit. The building's placeholder comes last in the text, so its value is
  // appended.
  std::vector<sql::Value> args = {period, item.meterKind, period, kMeterInUse, period};
  if (!building.empty()) {
    sql += " WHERE h.building_no = ?";
    args.emplace_back(building);
  }
  sql::Stmt st(db, sql + " ORDER BY h.id");
  st.bind(args);
  std::vector<Target> out;
  bool tooMuch = false;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    Target t{.id = row.i64()};
    t.roomText = readRoomText(row);
    int64_t meters = row.i64(), readings = row.i64(), used = row.i64();
    // The order matters: a house without meters also has no readings and no use, and must get the
    // first reason. With 3 meters and 2 readings, 1 is reported unread.
    if (meters == 0)
      t.reason = "未登记" + item.meterKind;
    else if (readings == 0)
      t.reason = "本期未抄表";
    else if (readings < meters)
      t.reason = fmt::format("本期有 {} 块表未抄", meters - readings);
    else if (used == 0)
      t.reason = "本期用量为 0";
    else {
      auto amount = useAmountCents(used, item.unitPriceMilli);
      // No amount at all counts as too much, so the 0 put in its place below never passes for a
      // real result.
      tooMuch = tooMuch || !amount || *amount > kMaxMoneyCents;
      t.amount = amount.value_or(0);
      if (t.amount <= 0) t.reason = "应收金额为 0";
    }
    out.push_back(std::move(t));
  });
  if (!r) return std::unexpected(r.error());
  if (tooMuch) return fail(std::string("按用量计算的") + kTooMuch + "读数与单价");
  return out;
}

}  // namespace

Result<GenerateResult> GenerateReceivables(Store& s, const GenerateInput& in) {
  if (in.itemId < 1) return fail("请选择收费项目");
  std::string period = trim(in.period);
  if (period.empty()) return fail("请填写费用期间");
  if (!validPeriod(period)) return fail(kBadPeriod);

  auto c = s.lease();
  sql::Stmt find(c.db,
                 "SELECT method, unit_price_cents, enabled, COALESCE(u.meter_kind, ''), "
                 "COALESCE(u.unit_price_milli, 0) FROM fee_item LEFT JOIN fee_item_usage u ON "
                 "u.item_id = fee_item.id WHERE fee_item.id = ?");
  find.bind({in.itemId});
  auto item = sql::readOne(find, "收费项目不存在", [](sql::Row& r) {
    return Item{.method = r.text(),
                .unitPriceCents = r.i64(),
                .enabled = r.i64() == 1,
                .meterKind = r.text(),
                .unitPriceMilli = r.i64()};
  });
  if (!item) return std::unexpected(item.error());
  if (!item->enabled) return fail("该收费项目已停用，不能生成应收");
  bool metered = item->method == kMethodUse;
  // Seven characters is the year-month form; 2026Q4 has six. The text comparisons in useTargets
  // rely on this one form.
  if (metered && period.size() != 7) return fail("按用量计费的期间应为年-月，例如 2026-11");

  // The houses are read to the end before the transaction's statements run.
  std::string building = trim(in.buildingNo);
  auto houses =
      metered ? useTargets(c.db, *item, period, building) : areaTargets(c.db, *item, building);
  if (!houses) return std::unexpected(houses.error());

  GenerateResult out;
  // Counts houses that will be skipped too; each one then adds to either created or skipped.
  out.total = static_cast<int64_t>(houses->size());
  // The house's own reason, when it has one, wins over the one passed in.
  auto skip = [&](const Target& h, const char* reason) {
    ++out.skipped;
    if (metered)
      out.skippedHouses.push_back({h.id, h.roomText, h.reason.empty() ? reason : h.reason});
  };
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  std::string now = s.Now();
  // Only a clash on house, item and period is passed over, so a repeated run adds just the missing
  // records; another constraint's refusal still fails the batch.
  sql::Stmt ins(c.db,
                "INSERT INTO fee_record(house_id, item_id, period, receivable_cents, "
                "received_cents, status, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?) "
                "ON CONFLICT(house_id, item_id, period) DO NOTHING");
  for (const auto& h : *houses) {
    if (h.amount <= 0) {
      skip(h, "应收金额为 0");
      continue;
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    ins.reset();
    auto r = ins.bind({h.id, in.itemId, period, h.amount, kFeeUnpaid, now, now}).run();
    if (!r) return std::unexpected(r.error());  // the transaction rolls back on the way out
    // An insert that met an existing record succeeds with 0 changes, so the count has to be read
    // before another write replaces it.
    if (c.db.changes() == 1)
      ++out.created;
    else
      skip(h, "本期已生成");
  }
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
