// Meters and their monthly readings (meter.cpp): water, electricity and gas meters per house,
// replacement without losing history, the reading rules (previous reading, rollover, the
// abnormal-use flag) and the reading sheet saved as one batch.
//
// Readings are whole units (tons, kWh, cubic metres), as the meter's black digits show them.
// Thread rules: every function holds the store's lease for its whole duration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

// The dictionary type of meter kinds (seeded with 水表, 电表, 燃气表).
inline constexpr const char* kMeterKindDict = "表计类型";
inline constexpr const char* kMeterInUse = "在用";
inline constexpr const char* kMeterReplaced = "已换表";
inline constexpr const char* kUseAbnormal = "用量异常";
inline constexpr int64_t kMaxMeterDigits = 12;

// One meter of a house. status, closedPeriod, finalReading and roomText are kept by the
// module (replacement) and ignored on save; startPeriod is the first period it is read in.
struct Meter {
  int64_t id = 0, houseId = 0;
  std::string kind, meterNo;
  int64_t startReading = 0, maxDigits = 0, alertUse = 0;
  std::string startPeriod, status, closedPeriod;
  int64_t finalReading = 0;
  std::string remark, roomText;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("kind", kind); f("meterNo", meterNo);
                  f("startReading", startReading); f("maxDigits", maxDigits);
                  f("alertUse", alertUse); f("startPeriod", startPeriod); f("status", status);
                  f("closedPeriod", closedPeriod); f("finalReading", finalReading);
                  f("remark", remark); f("roomText", roomText);)
};

// The old meter closed with its final reading in `period`, the new one started at its own
// reading in the same period (its first reading's previous reading).
struct MeterReplacement {
  int64_t meterId = 0;
  std::string period;
  int64_t finalReading = 0;
  bool rollover = false;
  std::string newMeterNo;
  int64_t newStartReading = 0, newMaxDigits = 0;
  HOLLENBY_FIELDS(f("meterId", meterId); f("period", period); f("finalReading", finalReading);
                  f("rollover", rollover); f("newMeterNo", newMeterNo);
                  f("newStartReading", newStartReading); f("newMaxDigits", newMaxDigits);)
};

// One stored reading with its meter and house for the lists.
struct MeterReading {
  int64_t id = 0, meterId = 0;
  std::string period;
  int64_t prevReading = 0, reading = 0, usage = 0;
  bool rollover = false, flagged = false;
  std::string reader, updatedAt;
  int64_t houseId = 0;
  std::string buildingNo, roomText, kind, meterNo;
  HOLLENBY_FIELDS(f("id", id); f("meterId", meterId); f("period", period);
                  f("prevReading", prevReading); f("reading", reading); f("usage", usage);
                  f("rollover", rollover); f("flagged", flagged); f("reader", reader);
                  f("updatedAt", updatedAt); f("houseId", houseId); f("buildingNo", buildingNo);
                  f("roomText", roomText); f("kind", kind); f("meterNo", meterNo);)
};

// One line of the reading sheet: a meter in use in the period with the reading it continues
// from; `reading` is "" until this period's reading is stored.
struct SheetRow {
  int64_t meterId = 0, houseId = 0;
  std::string roomText, kind, meterNo, prevPeriod;
  int64_t prevReading = 0, maxDigits = 0;
  std::string reading;
  bool rollover = false, flagged = false;
  int64_t usage = 0;
  HOLLENBY_FIELDS(f("meterId", meterId); f("houseId", houseId); f("roomText", roomText);
                  f("kind", kind); f("meterNo", meterNo); f("prevPeriod", prevPeriod);
                  f("prevReading", prevReading); f("maxDigits", maxDigits); f("reading", reading);
                  f("rollover", rollover); f("flagged", flagged); f("usage", usage);)
};

// One typed reading: the text as typed (a blank line is no reading and is passed over).
struct ReadingInput {
  int64_t meterId = 0;
  std::string reading;
  bool rollover = false;
  HOLLENBY_FIELDS(f("meterId", meterId); f("reading", reading); f("rollover", rollover);)
};

struct ReadingBatch {
  std::string period;
  std::vector<ReadingInput> rows;
  HOLLENBY_FIELDS(f("period", period); f("rows", rows);)
};

struct ReadingBatchResult {
  int64_t saved = 0, flagged = 0, blank = 0;
  HOLLENBY_FIELDS(f("saved", saved); f("flagged", flagged); f("blank", blank);)
};

// The readings list's filter: period (required), building, kind, flagged only.
struct ReadingQuery {
  std::string period, buildingNo, kind;
  bool flaggedOnly = false;
  int64_t page = 0, size = 0;
  HOLLENBY_FIELDS(f("period", period); f("buildingNo", buildingNo); f("kind", kind);
                  f("flaggedOnly", flaggedOnly); f("page", page); f("size", size);)
};

// Use of one building and kind in one period.
struct UsageTotal {
  std::string buildingNo, kind;
  int64_t meters = 0, usage = 0, flagged = 0;
  HOLLENBY_FIELDS(f("buildingNo", buildingNo); f("kind", kind); f("meters", meters);
                  f("usage", usage); f("flagged", flagged);)
};

// The use a reading gives over `prev`: this - prev, or with `rollover` (only when the reading
// is below prev) 10^maxDigits - prev + this. A refusal is the row's message.
Result<int64_t> ReadingUse(int64_t prev, int64_t reading, bool rollover, int64_t maxDigits);
// True when `use` is above `alertUse` (0: no bound) or above three times the average of
// `recent` (the uses of up to six earlier periods; none: no average to compare with).
bool AbnormalUse(int64_t use, const std::vector<int64_t>& recent, int64_t alertUse);

// A house's meters (houseId > 0) or every meter, in house order, in-use ones first.
Result<std::vector<Meter>> ListMeters(Store& s, int64_t houseId);
// Creates (id <= 0) or edits a meter; the start reading and period are fixed once the meter
// has a reading, and a replaced meter is not edited.
Result<int64_t> SaveMeter(Store& s, Meter m);
// Refused once the meter has a reading.
Status DeleteMeter(Store& s, int64_t id);
// One transaction: the old meter's final reading (the reading rules apply), its closing and
// the new meter; answers the new meter's id.
Result<int64_t> ReplaceMeter(Store& s, const MeterReplacement& in, const std::string& reader);

// The meters of one building (every building when blank) and kind (every kind when blank)
// to read in `period`, in house order.
Result<std::vector<SheetRow>> ReadingSheet(Store& s, const std::string& buildingNo,
                                           const std::string& kind, const std::string& period);
// Every typed row checked and stored in one transaction: any refused row stores nothing, and
// the message lists the rows as "第 N 行：…" (N counts the batch's rows from 1).
Result<ReadingBatchResult> SaveReadings(Store& s, const ReadingBatch& batch,
                                        const std::string& reader);
// One row of an imported reading sheet: the meter by kind and number, the sheet's row number.
struct ImportedReading {
  int64_t row = 0;
  std::string kind, meterNo, reading;
  bool rollover = false;
};
// The same checks and the same one transaction as SaveReadings, the rows named by their row
// in the workbook; a number no meter of the kind has is that row's refusal.
Result<ReadingBatchResult> ImportReadings(Store& s, const std::string& period,
                                          const std::vector<ImportedReading>& rows,
                                          const std::string& reader);
Result<ListResult<MeterReading>> ListReadings(Store& s, const ReadingQuery& q);
// A meter's readings, newest period first.
Result<std::vector<MeterReading>> MeterReadings(Store& s, int64_t meterId);
Result<std::vector<UsageTotal>> UsageTotals(Store& s, const std::string& period);

}  // namespace core
