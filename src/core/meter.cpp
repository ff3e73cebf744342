// Meters: the register, replacement and the reading rules of one batch.
#include "core/meter.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <set>

#include "core/period.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Shared by meterById, ReadingWriter::store and DeleteMeter for an id that matches no meter.
constexpr const char* kMeterMissing = "表计不存在";
constexpr const char* kBadMonth = "抄表期间格式不正确，应为年-月，例如 2026-11";
// A batch's message lists this many rows, then how many more were refused.
constexpr size_t kListedRowErrors = 10;

// Periods are compared and sorted as text throughout, which needs equal widths: 2026-9 would sort
// after 2026-10. The length test holds every period to seven characters.
bool validMonth(const std::string& p) {
  return p.size() == 7 && validPeriod(p);
}

// The largest number a meter with this many digits can show: 4 digits give 10000 - 1 = 9999.
// checkMeterFields bounds the digits before calling it, which keeps the product within int64_t.
int64_t maxReading(int64_t digits) {
  int64_t m = 1;
  for (int64_t i = 0; i < digits; ++i) m *= 10;
  return m - 1;
}

// Whole units only: digits, at most 12 of them (a reading never has more digits than its meter).
std::optional<int64_t> parseReading(const std::string& text) {
  // The length limit comes before the conversion, so the value cannot overflow int64_t.
  if (text.empty() || text.size() > static_cast<size_t>(kMaxMeterDigits)) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use and still succeeds, so 12.5 would pass
  // as 12 without the end test. It also accepts a minus sign, hence the test on v.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return std::nullopt;
  return v;
}

// readMeter reads these columns by position. The three house columns come last because it hands
// the rest of the row to readRoomText.
constexpr const char* kMeterColumns =
    "SELECT m.id, m.house_id, m.kind, m.meter_no, m.start_reading, m.max_digits, m.alert_use, "
    "m.start_period, m.status, m.closed_period, m.final_reading, m.remark, h.building_no, "
    "h.unit_no, h.room_no FROM meter m JOIN house h ON h.id = m.house_id";

// Braced initialisers run left to right and each call consumes a column, so a field added here
// needs its column at the same place in kMeterColumns.
Meter readMeter(sql::Row& r) {
  Meter m{.id = r.i64(),
          .houseId = r.i64(),
          .kind = r.text(),
          .meterNo = r.text(),
          .startReading = r.i64(),
          .maxDigits = r.i64(),
          .alertUse = r.i64(),
          .startPeriod = r.text(),
          .status = r.text(),
          .closedPeriod = r.text(),
          .finalReading = r.i64(),
          .remark = r.text()};
  m.roomText = readRoomText(r);
  return m;
}

Result<Meter> meterById(sql::Db& db, int64_t id) {
  sql::Stmt st(db, std::string(kMeterColumns) + " WHERE m.id = ?");
  st.bind({id});
  return sql::readOne(st, kMeterMissing, readMeter);
}

// Trims the kind, number and start period in place, so SaveMeter and ReplaceMeter go on to store
// the trimmed values. The checks on the fields alone come first, then those that query the
// database.
Status checkMeterFields(sql::Db& db, Meter& m) {
  m.kind = trim(m.kind);
  m.meterNo = trim(m.meterNo);
  m.startPeriod = trim(m.startPeriod);
  if (m.houseId <= 0) return fail("请选择房屋");
  if (m.kind.empty()) return fail("请选择表计类型");
  if (m.meterNo.empty()) return fail("请填写表号");
  // Must come before the reading check, which passes maxDigits to maxReading.
  if (m.maxDigits < 1 || m.maxDigits > kMaxMeterDigits)
    return fail(fmt::format("表码位数应为 1 到 {} 位", kMaxMeterDigits));
  // With 5 digits the start reading may be 0 to 99999.
  if (m.startReading < 0 || m.startReading > maxReading(m.maxDigits))
    return fail(fmt::format("起始读数应在 0 到 {} 之间", maxReading(m.maxDigits)));
  if (m.alertUse < 0) return fail("用量上限不能为负数");
  if (!m.startPeriod.empty() && !validMonth(m.startPeriod)) return fail(kBadMonth);
  auto house = sql::scalarInt(db, "SELECT COUNT(*) FROM house WHERE id = ?", {m.houseId});
  if (!house) return std::unexpected(house.error());
  if (*house == 0) return fail("房屋不存在", ErrorCode::NotFound);
  // Only enabled dictionary entries count. This runs for updates too, so a meter whose kind has
  // since been disabled cannot be saved under that kind.
  auto kind =
      sql::scalarInt(db, "SELECT COUNT(*) FROM dict WHERE dtype = ? AND value = ? AND enabled = 1",
                     {kMeterKindDict, m.kind});
  if (!kind) return std::unexpected(kind.error());
  if (*kind == 0) return fail("请选择有效的表计类型");
  // The meter's own id is left out so that an update can keep its number; a new meter passes 0.
  // Status is not tested, so the number of a replaced meter stays taken within its kind.
  auto taken = sql::scalarInt(db,
                              "SELECT COUNT(*) FROM meter WHERE kind = ? AND meter_no = ? "
                              "AND id <> ?",
                              {m.kind, m.meterNo, m.id > 0 ? m.id : int64_t{0}});
  if (!taken) return std::unexpected(taken.error());
  if (*taken > 0) return fail("同类表计中已有该表号", ErrorCode::Conflict);
  return {};
}

// Stores the meter as in use whatever m.status says, and leaves the closing period and final
// reading to the table's defaults. The caller must have run checkMeterFields on m.
Result<int64_t> insertMeter(Store& s, sql::Db& db, const Meter& m) {
  sql::Stmt st(db,
               "INSERT INTO meter(house_id, kind, meter_no, start_reading, max_digits, "
               "alert_use, start_period, status, remark, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
  return sql::insertedId(st.bind({m.houseId, m.kind, m.meterNo, m.startReading, m.maxDigits,
                                  m.alertUse, m.startPeriod, kMeterInUse, m.remark, s.Now()}));
}

// The store's side of one batch: the statements prepared once for every row.
class ReadingWriter {
 public:
  // The period must already have passed validMonth, since store compares it as text. The time is
  // taken once, so all rows of a batch carry the same stamp.
  ReadingWriter(Store& s, sql::Db& db, std::string period, std::string reader)
      : period_(std::move(period)),
        reader_(std::move(reader)),
        now_(s.Now()),
        meter_(db,
               "SELECT max_digits, start_reading, alert_use, start_period, status FROM meter "
               "WHERE id = ?"),
        recent_(db,
                "SELECT period, reading, use_amount FROM meter_reading WHERE meter_id = ? "
                "ORDER BY period DESC LIMIT 8"),
        upsert_(db,
                "INSERT INTO meter_reading(meter_id, period, prev_reading, reading, use_amount, "
                "rollover, flagged, reader, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?) ON CONFLICT(meter_id, period) DO UPDATE SET prev_reading = "
                "excluded.prev_reading, reading = excluded.reading, use_amount = "
                "excluded.use_amount, rollover = excluded.rollover, flagged = excluded.flagged, "
                "reader = excluded.reader, updated_at = excluded.updated_at") {}

  // A refusal of the row (Invalid) or the database's error (Internal); true when flagged.
  Result<bool> store(int64_t meterId, int64_t reading, bool rollover) {
    struct M {
      int64_t maxDigits, start, alertUse;
      std::string startPeriod, status;
    };
    // The statements are reused from row to row, so each is reset before it is bound again.
    meter_.reset();
    meter_.bind({meterId});
    auto m = sql::readOne(meter_, kMeterMissing, [](sql::Row& r) {
      return M{.maxDigits = r.i64(),
               .start = r.i64(),
               .alertUse = r.i64(),
               .startPeriod = r.text(),
               .status = r.text()};
    });
    if (!m) return std::unexpected(m.error());
    if (m->status != kMeterInUse) return fail("该表已换下，不能再录入读数");
    // An empty start period sets no lower limit, and a reading for the start month itself is
    // accepted.
    if (!m->startPeriod.empty() && period_ < m->startPeriod)
      return fail(fmt::format("该表 {} 起用，不能录入更早期间的读数", m->startPeriod));
    if (reading > maxReading(m->maxDigits))
      return fail(fmt::format("读数超过该表的最大读数 {}", maxReading(m->maxDigits)));

    struct Earlier {
      std::string period;
      int64_t reading, use;
    };
    std::vector<Earlier> rows;
    // Six earlier uses are needed at most, and no more than one row can belong to the current
    // period, so the newest eight rows are enough.
    recent_.reset();
    recent_.bind({meterId});
    auto r = sql::forEachRow(recent_, [&](sql::Row& row) {
      rows.push_back(Earlier{.period = row.text(), .reading = row.i64(), .use = row.i64()});
    });
    if (!r) return std::unexpected(r.error());
    // A later reading has taken its previous reading and use from the earlier ones, so changing
    // those would leave it wrong. With 2026-11 stored, 2026-10 is refused while 2026-11 can still
    // be entered again.
    if (!rows.empty() && rows.front().period > period_)
      return fail(fmt::format("该表已有 {} 的读数，不能改动更早期间", rows.front().period));

    // Stands when the meter has no earlier reading, so its first use is counted from the start
    // reading.
    int64_t prev = m->start;
    std::vector<int64_t> recent;
    // Rows run from newest to oldest, so the first one before the period gives the previous
    // reading. The period's own row is skipped, or a corrected reading would be measured against
    // itself. With period 2026-11 and readings 130, 100 and 80 for months 11, 10 and 09, prev
    // becomes 100 and recent holds the uses of 10 and 09.
    for (const auto& e : rows) {
      if (e.period >= period_) continue;
      if (recent.empty()) prev = e.reading;
      if (recent.size() < 6) recent.push_back(e.use);
    }
    auto use = ReadingUse(prev, reading, rollover, m->maxDigits);
    if (!use) return std::unexpected(use.error());
    bool flagged = AbnormalUse(*use, recent, m->alertUse);
    // Entering a period again replaces its reading, use and marks. created_at is bound as well but
    // is absent from the update list, so it keeps the time of the first entry.
    upsert_.reset();
    auto w =
        upsert_
            .bind({meterId, period_, prev, reading, *use, rollover, flagged, reader_, now_, now_})
            .run();
    if (!w) return std::unexpected(w.error());
    return flagged;
  }

 private:
  std::string period_, reader_, now_;
  sql::Stmt meter_, recent_, upsert_;
};

// Twelve errors give ten lines and then a count of 2 more. The closing line says that nothing was
// saved, so the text fits only a caller that returns without committing, as storeReadings does.
std::string rowErrors(const std::vector<std::string>& errors) {
  std::string out;
  for (size_t i = 0; i < errors.size() && i < kListedRowErrors; ++i)
    out += (out.empty() ? "" : "\n") + errors[i];
  if (errors.size() > kListedRowErrors)
    out += fmt::format("\n另有 {} 行有误", errors.size() - kListedRowErrors);
  return out + "\n未保存任何读数，请更正后重新保存";
}

}  // namespace

// Gives the use between two readings, or refuses when the rollover mark contradicts them. Equal
// readings without the mark are a use of 0.
Result<int64_t> ReadingUse(int64_t prev, int64_t reading, bool rollover, int64_t maxDigits) {
  if (reading >= prev) {
    // The mark is refused rather than ignored, so a rollover is stored only with a reading below
    // the previous one.
    if (rollover) return fail("读数不小于上期读数，不是表码翻转，请取消表码翻转");
    return reading - prev;
  }
  if (!rollover)
    return fail(
        fmt::format("读数 {} 小于上期读数 {}；如表码已走满一圈，请勾选表码翻转", reading, prev));
  // Counts up to the top of the dial, one step to zero, then on to the reading. With 5 digits,
  // prev 99950 and reading 30, this is 99999 + 1 - 99950 + 30 = 80. A single turn is assumed.
  return maxReading(maxDigits) + 1 - prev + reading;
}

// Flags a use above the meter's own limit, or above three times the average of the recent uses. A
// limit of 0 turns the first test off, and without earlier uses only the limit applies.
bool AbnormalUse(int64_t use, const std::vector<int64_t>& recent, int64_t alertUse) {
  if (alertUse > 0 && use > alertUse) return true;
  if (recent.empty()) return false;
  // use > 3 * (sum / n) in whole numbers; a use has at most 12 digits, so nothing overflows
  int64_t sum = 0;
  for (int64_t u : recent) sum += u;
  // Recent uses 10, 20 and 30 sum to 60: a use of 60 gives 180 > 180 and is not flagged, while 61
  // gives 183 and is. If all recent uses were 0, any positive use is flagged.
  return use * static_cast<int64_t>(recent.size()) > 3 * sum;
}

// A houseId of 0 or less lists the meters of every house. Within a room, meters in use come before
// those replaced.
Result<std::vector<Meter>> ListMeters(Store& s, int64_t houseId) {
  auto c = s.lease();
  sql::Stmt st(c.db, std::string(kMeterColumns) + (houseId > 0 ? " WHERE m.house_id = ?" : "") +
                         " ORDER BY " + naturalOrderSql("h", true) +
                         ", CASE WHEN m.status = '在用' THEN 0 ELSE 1 END, m.kind, m.id");
  // The placeholder exists only when the house condition was added, so the bind follows the same
  // test.
  if (houseId > 0) st.bind({houseId});
  std::vector<Meter> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readMeter(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

// Takes the meter by value because checkMeterFields trims it before it is stored. An id of 0 or
// less creates a meter; otherwise the stored one is updated and its id returned.
Result<int64_t> SaveMeter(Store& s, Meter m) {
  auto c = s.lease();
  if (auto r = checkMeterFields(c.db, m); !r) return std::unexpected(r.error());
  if (m.id <= 0) return insertMeter(s, c.db, m);

  auto old = meterById(c.db, m.id);
  if (!old) return std::unexpected(old.error());
  // The status is taken from the stored row, not from the caller's copy. The update below does not
  // write status either, so closing a meter is left to ReplaceMeter.
  if (old->status != kMeterInUse) return fail("已换下的表不能修改");
  auto read = sql::scalarInt(c.db, "SELECT COUNT(*) FROM meter_reading WHERE meter_id = ?", {m.id});
  if (!read) return std::unexpected(read.error());
  // Stored readings were worked out from the start reading, period and digits, and are listed
  // under the house and kind. Once one exists, only the number, the use limit and the remark can
  // change.
  if (*read > 0 &&
      (old->houseId != m.houseId || old->kind != m.kind || old->startReading != m.startReading ||
       old->startPeriod != m.startPeriod || old->maxDigits != m.maxDigits))
    return fail("该表已有读数，房屋、类型、起始读数、起用期间和位数不能再改；装错的表请换表");
  sql::Stmt st(c.db,
               "UPDATE meter SET house_id = ?, kind = ?, meter_no = ?, start_reading = ?, "
               "max_digits = ?, alert_use = ?, start_period = ?, remark = ? WHERE id = ?");
  auto r = st.bind({m.houseId, m.kind, m.meterNo, m.startReading, m.maxDigits, m.alertUse,
                    m.startPeriod, m.remark, m.id})
               .run();
  if (!r) return std::unexpected(r.error());
  return m.id;
}

Status DeleteMeter(Store& s, int64_t id) {
  auto c = s.lease();
  // Readings refer to their meter by id and are listed through a join on it, so a meter that has
  // any is kept.
  auto read = sql::scalarInt(c.db, "SELECT COUNT(*) FROM meter_reading WHERE meter_id = ?", {id});
  if (!read) return std::unexpected(read.error());
  if (*read > 0) return fail("该表已有读数，不能删除；换下的表请用换表");
  sql::Stmt st(c.db, "DELETE FROM meter WHERE id = ?");
  if (auto r = st.bind({id}).run(); !r) return r;
  if (c.db.changes() == 0) return fail(kMeterMissing, ErrorCode::NotFound);
  return {};
}

// Stores the old meter's last reading, closes it and creates its successor in one transaction, so
// a failure at any step leaves the old meter in use. Returns the new meter's id.
Result<int64_t> ReplaceMeter(Store& s, const MeterReplacement& in, const std::string& reader) {
  std::string period = trim(in.period);
  if (!validMonth(period)) return fail(kBadMonth);
  auto c = s.lease();
  auto old = meterById(c.db, in.meterId);
  if (!old) return std::unexpected(old.error());
  if (old->status != kMeterInUse) return fail("该表已换下");
  // The house, kind and use limit carry over. The new meter starts in the closing month, so both
  // meters can have a reading for that period.
  Meter fresh{.houseId = old->houseId,
              .kind = old->kind,
              .meterNo = in.newMeterNo,
              .startReading = in.newStartReading,
              .maxDigits = in.newMaxDigits,
              .alertUse = old->alertUse,
              .startPeriod = period,
              .remark = "换表，原表 " + old->meterNo};
  // Also trims the new number before it is inserted. As the old meter keeps its number, the new
  // one needs a different number.
  if (auto r = checkMeterFields(c.db, fresh); !r) return std::unexpected(r.error());

  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  ReadingWriter w(s, c.db, period, reader);
  // Must run before the meter is closed, because store refuses a meter that is not in use. The
  // last reading thus meets the same rules as a monthly one and counts in that month's usage.
  auto stored = w.store(old->id, in.finalReading, in.rollover);
  if (!stored) return wrap("原表最终读数", stored.error());
  sql::Stmt close(c.db,
                  "UPDATE meter SET status = ?, closed_period = ?, final_reading = ? WHERE id = ?");
  if (auto r = close.bind({kMeterReplaced, period, in.finalReading, old->id}).run(); !r)
    return std::unexpected(r.error());
  auto id = insertMeter(s, c.db, fresh);
  if (!id) return std::unexpected(id.error());
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return *id;
}

// Answers one line for each meter in use that had started by the period, whether or not it has
// been read. The left joins keep meters without an earlier or a current reading.
Result<std::vector<SheetRow>> ReadingSheet(Store& s, const std::string& buildingNo,
                                           const std::string& kind, const std::string& period) {
  std::string p = trim(period);
  if (!validMonth(p)) return fail(kBadMonth);
  sql::Filter f;
  f.add("m.status = ?", {kMeterInUse});
  f.add("(m.start_period = '' OR m.start_period <= ?)", {p});
  if (!trim(buildingNo).empty()) f.add("h.building_no = ?", {trim(buildingNo)});
  if (!trim(kind).empty()) f.add("m.kind = ?", {trim(kind)});
  // The previous reading is the latest one before the period, else the start reading.
  std::string sql =
      "SELECT m.id, m.house_id, h.building_no, h.unit_no, h.room_no, m.kind, m.meter_no, "
      "COALESCE(pr.period, ''), COALESCE(pr.reading, m.start_reading), m.max_digits, "
      "COALESCE(cur.reading, -1), COALESCE(cur.rollover, 0), COALESCE(cur.flagged, 0), "
      "COALESCE(cur.use_amount, 0) FROM meter m JOIN house h ON h.id = m.house_id "
      "LEFT JOIN meter_reading pr ON pr.id = (SELECT x.id FROM meter_reading x WHERE "
      "x.meter_id = m.id AND x.period < ? ORDER BY x.period DESC LIMIT 1) "
      "LEFT JOIN meter_reading cur ON cur.meter_id = m.id AND cur.period = ?" +
      f.where() + " ORDER BY " + naturalOrderSql("h", true) + ", m.kind, m.id";
  // Values bind in the order of their placeholders: the two joins use the period before the
  // filter's own values begin.
  std::vector<sql::Value> args = {p, p};
  args.insert(args.end(), f.args.begin(), f.args.end());
  auto c = s.lease();
  sql::Stmt st(c.db, sql);
  st.bind(args);
  std::vector<SheetRow> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    // The columns are consumed in SELECT order, so these reads cannot be rearranged without
    // changing the query.
    SheetRow line{.meterId = row.i64(), .houseId = row.i64()};
    line.roomText = readRoomText(row);
    line.kind = row.text();
    line.meterNo = row.text();
    line.prevPeriod = row.text();
    line.prevReading = row.i64();
    line.maxDigits = row.i64();
    int64_t cur = row.i64();
    // The query gives -1 for a meter not yet read in this period, which becomes an empty text; a
    // stored reading of 0 still shows as 0.
    line.reading = cur < 0 ? "" : std::to_string(cur);
    line.rollover = row.i64() == 1;
    line.flagged = row.i64() == 1;
    line.usage = row.i64();
    out.push_back(std::move(line));
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

namespace {

// One row to store: its meter (0 when its number matched none) and the row it is named by.
struct PendingReading {
  int64_t row = 0, meterId = 0;
  std::string reading;
  bool rollover = false;
  std::string refusal;  // set before the rules run (an unknown meter number)
};

// Saves all rows or none. Refused rows are collected and the loop goes on, so one answer names the
// bad rows together. ImportReadings calls this while holding a lease of its own, so leases must
// nest on one thread.
Result<ReadingBatchResult> storeReadings(Store& s, const std::string& period,
                                         const std::vector<PendingReading>& rows,
                                         const std::string& reader) {
  auto c = s.lease();
  sql::Transaction tx(c.db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  ReadingWriter w(s, c.db, period, reader);
  ReadingBatchResult out;
  std::vector<std::string> errors;
  std::set<int64_t> seen;
  for (const auto& row : rows) {
    auto refuse = [&](const std::string& why) {
      errors.push_back(fmt::format("第 {} 行：{}", row.row, why));
    };
    std::string text = trim(halfWidth(row.reading));
    // Tested before the refusal, so a row with an unknown meter number but no reading counts as
    // blank and not as an error.
    if (text.empty()) {
      ++out.blank;
      continue;
    }
    if (!row.refusal.empty()) {
      refuse(row.refusal);
      continue;
    }
    auto value = parseReading(text);
    if (!value) {
      refuse("读数应为不小于 0 的整数");
      continue;
    }
    // A second row for the same meter would overwrite the first through the upsert, so it is
    // refused. A meter is noted even if store then refuses its row.
    if (!seen.insert(row.meterId).second) {
      refuse("该表在本次录入中重复");
      continue;
    }
    auto stored = w.store(row.meterId, *value, row.rollover);
    if (!stored) {
      // A database error ends the batch at once; the other errors concern this row alone and join
      // the list.
      if (stored.error().code == ErrorCode::Internal) return std::unexpected(stored.error());
      refuse(stored.error().message);
      continue;
    }
    ++out.saved;
    if (*stored) ++out.flagged;
  }
  // Rows accepted before a refusal are written only inside the open transaction, so returning
  // here, ahead of the commit, keeps none of them.
  if (!errors.empty()) return fail(rowErrors(errors));
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace

Result<ReadingBatchResult> SaveReadings(Store& s, const ReadingBatch& batch,
                                        const std::string& reader) {
  std::string period = trim(batch.period);
  if (!validMonth(period)) return fail(kBadMonth);
  std::vector<PendingReading> rows;
  rows.reserve(batch.rows.size());
  // Rows are named by their place in the batch counted from 1, so index 0 is reported as row 1.
  for (size_t i = 0; i < batch.rows.size(); ++i)
    rows.push_back(PendingReading{.row = static_cast<int64_t>(i) + 1,
                                  .meterId = batch.rows[i].meterId,
                                  .reading = batch.rows[i].reading,
                                  .rollover = batch.rows[i].rollover});
  return storeReadings(s, period, rows, reader);
}

// Turns each kind and meter number into an id, then goes through the same rules as SaveReadings.
// Errors name the row number that came with the import, not the position in the vector.
Result<ReadingBatchResult> ImportReadings(Store& s, const std::string& period,
                                          const std::vector<ImportedReading>& rows,
                                          const std::string& reader) {
  std::string p = trim(period);
  if (!validMonth(p)) return fail(kBadMonth);
  auto c = s.lease();
  // checkMeterFields keeps a number unique within its kind, so the pair finds one meter at most.
  // Status is not tested: a replaced meter is found here and refused by store with its own
  // message.
  sql::Stmt find(c.db, "SELECT id FROM meter WHERE kind = ? AND meter_no = ?");
  std::vector<PendingReading> pending;
  pending.reserve(rows.size());
  for (const auto& r : rows) {
    PendingReading one{.row = r.row, .reading = r.reading, .rollover = r.rollover};
    find.reset();
    find.bind({trim(r.kind), trim(r.meterNo)});
    // The empty message is never shown, since a missing meter gets its own text below.
    auto id = sql::readOne(find, "", [](sql::Row& row) { return row.i64(); });
    if (id)
      one.meterId = *id;
    else if (id.error().code == ErrorCode::NotFound)
      one.refusal = fmt::format("没有表号为 {} 的{}", trim(r.meterNo), trim(r.kind));
    else
      return std::unexpected(id.error());
    pending.push_back(std::move(one));
  }
  return storeReadings(s, p, pending, reader);
}

namespace {

// building_no is selected twice on purpose: readReading takes the first for buildingNo, and
// readRoomText reads the second with the unit and room.
constexpr const char* kReadingColumns =
    "SELECT r.id, r.meter_id, r.period, r.prev_reading, r.reading, r.use_amount, r.rollover, "
    "r.flagged, r.reader, r.updated_at, m.house_id, h.building_no, h.building_no, h.unit_no, "
    "h.room_no, m.kind, m.meter_no FROM meter_reading r JOIN meter m ON m.id = r.meter_id "
    "JOIN house h ON h.id = m.house_id";

MeterReading readReading(sql::Row& r) {
  MeterReading m{.id = r.i64(),
                 .meterId = r.i64(),
                 .period = r.text(),
                 .prevReading = r.i64(),
                 .reading = r.i64(),
                 .usage = r.i64(),
                 .rollover = r.i64() == 1,
                 .flagged = r.i64() == 1,
                 .reader = r.text(),
                 .updatedAt = r.text(),
                 .houseId = r.i64(),
                 .buildingNo = r.text()};
  m.roomText = readRoomText(r);
  m.kind = r.text();
  m.meterNo = r.text();
  return m;
}

}  // namespace

// Lists one month's readings by page, with the total over the whole filter. The month is required;
// blank building and kind add no condition.
Result<ListResult<MeterReading>> ListReadings(Store& s, const ReadingQuery& q) {
  std::string period = trim(q.period);
  if (!validMonth(period)) return fail(kBadMonth);
  sql::Filter f;
  f.add("r.period = ?", {period});
  if (!trim(q.buildingNo).empty()) f.add("h.building_no = ?", {trim(q.buildingNo)});
  if (!trim(q.kind).empty()) f.add("m.kind = ?", {trim(q.kind)});
  if (q.flaggedOnly) f.add("r.flagged = 1");
  // Repeats the joins of kReadingColumns with the same aliases, so one filter fits both the count
  // and the list.
  std::string from =
      " FROM meter_reading r JOIN meter m ON m.id = r.meter_id JOIN house h ON h.id = m.house_id";
  auto c = s.lease();
  auto total = sql::scalarInt(c.db, "SELECT COUNT(*)" + from + f.where(), f.args);
  if (!total) return std::unexpected(total.error());
  ListResult<MeterReading> out{.total = *total};
  // A meter has one reading per period, so ending the order with m.id leaves no ties and pages
  // neither repeat nor skip a row.
  sql::Stmt st(c.db, std::string(kReadingColumns) + f.where() + " ORDER BY " +
                         naturalOrderSql("h", true) + ", m.kind, m.id" +
                         pageClause(Query{.page = q.page, .size = q.size}));
  st.bind(f.args);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.list.push_back(readReading(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

// The whole history of one meter, newest period first. An unknown id gives an empty list, not an
// error.
Result<std::vector<MeterReading>> MeterReadings(Store& s, int64_t meterId) {
  auto c = s.lease();
  sql::Stmt st(c.db, std::string(kReadingColumns) + " WHERE r.meter_id = ? ORDER BY r.period DESC");
  st.bind({meterId});
  std::vector<MeterReading> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) { out.push_back(readReading(row)); });
  if (!r) return std::unexpected(r.error());
  return out;
}

// Sums one month by building and kind. A pair without readings in that month has no row.
Result<std::vector<UsageTotal>> UsageTotals(Store& s, const std::string& period) {
  std::string p = trim(period);
  if (!validMonth(p)) return fail(kBadMonth);
  auto c = s.lease();
  // flagged is stored as 0 or 1, so its sum counts the flagged readings. The CAST puts building 2
  // before building 10, and the text order then separates names that convert to the same number.
  sql::Stmt st(c.db,
               "SELECT h.building_no, m.kind, COUNT(*), SUM(r.use_amount), SUM(r.flagged) FROM "
               "meter_reading r JOIN meter m ON m.id = r.meter_id JOIN house h ON h.id = "
               "m.house_id WHERE r.period = ? GROUP BY h.building_no, m.kind ORDER BY "
               "CAST(h.building_no AS INTEGER), h.building_no, m.kind");
  st.bind({p});
  std::vector<UsageTotal> out;
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    out.push_back(UsageTotal{.buildingNo = row.text(),
                             .kind = row.text(),
                             .meters = row.i64(),
                             .usage = row.i64(),
                             .flagged = row.i64()});
  });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace core
