// The three kinds of import: how a row becomes a house, an owner or an opening balance, what
// counts as already present, and the key that makes a second row of the file a duplicate.
#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/fee.h"
#include "core/house.h"
#include "core/import_pass.h"
#include "core/payment.h"
#include "core/property.h"
#include "core/store.h"
#include "core/text.h"

namespace core {

namespace {

// Ends every part of a key. The queries handed to loadKeys spell out the same byte in the same
// places, and looseIndex splits on it, so a change here has to be made there too or rows already
// present would no longer be recognised.
constexpr char kSep = '\x1f';

// The separator follows each part, the last one included, so parts cannot run together: writing |
// for it, {"1", "12"} gives "1|12|" and {"11", "2"} gives "11|2|". An empty 单元 keeps its place:
// {"1", "", "101"} gives "1||101|".
std::string key(std::initializer_list<std::string_view> parts) {
  std::string k;
  for (auto p : parts) {
    k += p;
    k += kSep;
  }
  return k;
}

// "0101" -> "101", "0" stays "0": numbers that differ by their leading zeros alone.
std::string_view withoutLeadingZeros(std::string_view s) {
  // Stops before the last character, so "000" ends as "0" and not as an empty number; an empty
  // text comes back empty. The result is a view into s and must not outlive it.
  size_t i = 0;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

// Houses 01/1/0101 and 1/1/101 both give the key of 1/1/101. It serves only to find near misses,
// never to accept a house.
std::string looseKey(std::string_view b, std::string_view u, std::string_view n) {
  return key({withoutLeadingZeros(b), withoutLeadingZeros(u), withoutLeadingZeros(n)});
}

// The numbers as stored, leading zeros included, so that a near-miss message can quote the house
// the way the user knows it.
struct HouseNumbers {
  std::string b, u, n;
};

// Every house by its three numbers and by its room text (-1: two houses share that text),
// and, built on the first row that names no house, by the same without leading zeros, to
// catch a "0101" that means the present 101.
struct HouseIndex {
  // A snapshot taken before the first row: houses the import creates are not added, and a row
  // repeated in the file is caught by SeenKey instead.
  std::unordered_map<std::string, int64_t> byKey, byText;
  struct Loose {
    std::unordered_map<std::string, HouseNumbers> byKey, byText;
  };
  // Mutable because nearHouse and findHouse see the index as const. It is filled from byKey once
  // and then kept, so byKey must be complete before the first call of looseIndex.
  mutable std::optional<Loose> loose;
  const Loose& looseIndex() const {
    if (loose) return *loose;
    loose.emplace();
    for (const auto& [k, id] : byKey) {
      auto parts = split(k, kSep);  // b, u, n and the empty rest after the last separator
      HouseNumbers p{parts[0], parts[1], parts[2]};
      // p is copied here and moved into byKey afterwards, so the two calls cannot change places.
      // Where two houses differ by leading zeros alone, emplace keeps whichever the hash map
      // yields first; the message then names that one.
      loose->byText.emplace(
          formatRoom(withoutLeadingZeros(p.b), withoutLeadingZeros(p.u), withoutLeadingZeros(p.n)),
          p);
      loose->byKey.emplace(looseKey(p.b, p.u, p.n), std::move(p));
    }
    return *loose;
  }
};

Result<HouseIndex> loadHouses(sql::Db& db) {
  HouseIndex idx;
  sql::Stmt st(db, "SELECT id, building_no, unit_no, room_no FROM house");
  auto r = sql::forEachRow(st, [&](sql::Row& row) {
    int64_t id = row.i64();
    // Each read takes the next column, so the order of these declarations has to follow the
    // SELECT.
    std::string b = row.text(), u = row.text(), n = row.text();
    idx.byKey.emplace(key({b, u, n}), id);
    auto [it, added] = idx.byText.emplace(formatRoom(b, u, n), id);
    // The text no longer decides on one house. findHouse tests for a negative id and asks for
    // separate columns; a third house with the same text just sets -1 again.
    if (!added) it->second = -1;
  });
  if (!r) return std::unexpected(r.error());
  return idx;
}

// The error for numbers that name no house but one does when leading zeros are ignored;
// none otherwise.
std::optional<Error> nearHouse(const HouseIndex& idx, std::string_view b, std::string_view u,
                               std::string_view n) {
  // Call this only after an exact lookup in byKey has failed: for an exact match all three numbers
  // would be equal and the choice below would fall through to 楼栋.
  const auto& loose = idx.looseIndex().byKey;
  auto it = loose.find(looseKey(b, u, n));
  if (it == loose.end()) return std::nullopt;
  const HouseNumbers& p = it->second;
  // Names the first number that differs, tried as 房号, 单元, 楼栋. For 1/1/0101 against the present
  // 1/1/101 the message quotes 房号 0101 and 101; for 01/1/101 房号 and 单元 agree, so it quotes 楼栋 01
  // and 1.
  auto [label, given, present] = n != p.n   ? std::tuple{"房号", n, std::string_view(p.n)}
                                 : u != p.u ? std::tuple{"单元", u, std::string_view(p.u)}
                                            : std::tuple{"楼栋", b, std::string_view(p.b)};
  return Error{fmt::format("{} {} 与已有房屋 {} 仅差前导零，请核对", label, given, present)};
}

// The query must select one text column laid out exactly as key() builds it, with a separator
// after the last part too.
Result<std::unordered_set<std::string>> loadKeys(sql::Db& db, const char* query) {
  std::unordered_set<std::string> keys;
  sql::Stmt st(db, query);
  auto r = sql::forEachRow(st, [&](sql::Row& row) { keys.insert(row.text()); });
  if (!r) return std::unexpected(r.error());
  return keys;
}

// A room text with the leading zeros of its numbers removed ("01栋1单元0101" -> "1栋1单元101").
std::string looseRoomText(std::string_view text) {
  std::string out;
  bool atStart = true;  // at the start of a run of digits
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    bool nextDigit = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
    // atStart stays true after a dropped zero, so the next zero of the run goes as well: "0012"
    // gives "12". In "100" the 1 clears it and both zeros stay, and a lone "0" stays because no
    // digit follows. Bytes of Chinese characters are no digits and begin a new run.
    if (digit && atStart && c == '0' && nextDigit) continue;
    out += c;
    atStart = !digit;
  }
  return out;
}

// The house a row names: by 楼栋, 单元 and 房号 when the sheet has a 楼栋 column, else by the
// room text in 房号 as the exports write it.
Result<int64_t> findHouse(const HouseIndex& idx, const SheetRow& row) {
  // The header decides this for the whole sheet, not the single row: with a 楼栋 column, a row that
  // leaves it blank is an error and is not read as a room text. 单元 may be blank.
  if (row.has("楼栋")) {
    std::string b = row.text("楼栋"), u = row.text("单元"), n = row.text("房号");
    if (b.empty() || n.empty()) return fail("楼栋与房号为必填项");
    auto it = idx.byKey.find(key({b, u, n}));
    if (it != idx.byKey.end()) return it->second;
    // A near miss is refused instead of being matched, so a balance or an owner never lands on a
    // house the sheet did not name exactly.
    if (auto near = nearHouse(idx, b, u, n)) return std::unexpected(*near);
    return fail("房屋不存在：" + formatRoom(b, u, n));
  }
  std::string text = row.text("房号");
  if (text.empty()) return fail("请填写房号");
  auto it = idx.byText.find(text);
  if (it == idx.byText.end()) {
    // The keys here are formatRoom of the stripped numbers, while the typed text is stripped as a
    // whole by looseRoomText; the two find each other only as long as they produce the same form.
    const auto& loose = idx.looseIndex().byText;
    if (auto near = loose.find(looseRoomText(text)); near != loose.end()) {
      const HouseNumbers& p = near->second;
      return fail(
          fmt::format("房号 {} 与已有房屋 {} 仅差前导零，请核对", text, formatRoom(p.b, p.u, p.n)));
    }
    return fail("房屋不存在：" + text);
  }
  // Tested only after the exact text was found, since -1 is a marker and must not leave this
  // function as a house id.
  if (it->second < 0) return fail("房号对应多套房屋，请分列填写楼栋、单元、房号：" + text);
  return it->second;
}

Result<double> parseArea(const ImportCell& cell) {
  // A cell stored as a number is used directly; its displayed text may be rounded or formatted.
  if (cell.number) return *cell.number;
  std::string t = trim(cell.text);
  // A blank area counts as 0 and is no error.
  if (t.empty()) return 0.0;
  double v = 0;
  // The whole text has to be used up: "89.5" is read, while "89.5平" stops at the unit and is
  // refused.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return fail("建筑面积需为数字：" + t);
  return v;
}

// The columns of each kind and the other headers that mean them.
const ColumnSpec kBuilding{"楼栋", {"楼号", "栋", "栋号", "楼栋号", "幢", "幢号", "楼宇"}};
// These shared specs are copied into the lists below, so they have to be defined above them.
const ColumnSpec kUnit{"单元", {"单元号"}};
// The house sheet's owner column: the new house's principal owner.
const ColumnSpec kPrincipalOwner{kPrincipalRelation, {"业主", "业主姓名", "户主"}};
const ColumnSpec kPhone{"联系电话", {"电话", "手机", "手机号", "手机号码", "联系方式"}};
const ColumnSpec kRemark{"备注", {"说明"}};

// Rows look cells up by the first name of each spec, unit included, so row.cell("建筑面积(㎡)") works
// even when the sheet's header says 面积. MatchHeader takes the first spec that fits, so a header
// should belong to one spec of a list only.
const std::vector<ColumnSpec> kHouseSpecs = {
    kBuilding,
    kUnit,
    {"房号", {"房间号", "门牌号", "室号"}},
    {"建筑面积(㎡)", {"建筑面积", "面积", "房屋面积", "建面"}},
    {"房屋性质", {"性质", "房屋类型", "物业类型"}},
    {"房屋状态", {"状态", "入住状态"}},
    kPrincipalOwner,
    kPhone,
    {"交付日期", {"交付时间", "交房日期", "交房时间"}},
    kRemark,
};
// 业主姓名 means the owner's own name here, whereas in the house sheet it means the principal owner.
const std::vector<ColumnSpec> kOwnerSpecs = {
    {"房号", {"房屋", "房间号", "门牌号"}},
    kBuilding,
    kUnit,
    {"姓名", {"业主姓名", "住户姓名", "名字"}},
    kPhone,
    {"身份证号", {"身份证", "身份证号码", "证件号码"}},
    {"与业主关系", {"关系"}},
    {"入住日期", {"入住时间"}},
    {"是否常住", {"常住"}},
    kRemark,
    {"登记时间", {}, false},
};
// 房号 holds either the bare room number or the whole room text, depending on whether the sheet has
// 楼栋; see findHouse.
const std::vector<ColumnSpec> kFeeSpecs = {
    {"房号", {"房屋", "房间号", "门牌号"}},
    kBuilding,
    kUnit,
    {"收费项目", {"项目", "费用项目", "费用名称"}},
    {"费用期间", {"期间", "所属期间", "账期"}},
    {"应收金额(元)", {"应收金额", "应收", "应缴金额"}},
    {"实收金额(元)", {"实收金额", "实收", "已缴金额", "已收金额", "实缴金额"}},
    {"收费方式", {"支付方式", "缴费方式", "付款方式"}},
    {"收费日期", {"缴费日期", "收款日期", "支付日期"}},
    {"收据号", {"收据编号", "票据号"}},
    // the fee export's other columns
    {"业主", {}, false},
    {"联系电话", {}, false},
    {"欠费金额(元)", {}, false},
    {"状态", {}, false},
    {"收费员", {}, false},
    {"调整原因", {}, false},
};

}  // namespace

Result<ImportResult> ImportHouses(Store& s, const ImportSource& src, const ImportOptions& opt) {
  auto c = s.lease();
  auto houses = loadHouses(c.db);
  if (!houses) return std::unexpected(houses.error());
  return RunImport(s, src, opt, kHouseSpecs, {"楼栋", "房号"},
                   [&](const SheetRow& row, const SeenKey& seen) -> Result<RowOutcome> {
                     HouseInput in{.buildingNo = row.text("楼栋"),
                                   .unitNo = row.text("单元"),
                                   .roomNo = row.text("房号"),
                                   .propertyType = row.text("房屋性质"),
                                   .status = row.text("房屋状态"),
                                   .remark = row.text("备注")};
                     if (!in.buildingNo.empty() && !in.roomNo.empty()) {
                       std::string k = key({in.buildingNo, in.unitNo, in.roomNo});
                       // Asked before the lookup of present houses, so a second row for a present
                       // house is an error while the first is skipped.
                       if (auto earlier = seen(k)) return fail(DuplicateOf(*earlier));
                       // Nothing further in a skipped row is checked or stored: neither its area
                       // and date nor its owner.
                       if (houses->byKey.contains(k)) return RowOutcome::Skipped;
                       if (auto near = nearHouse(*houses, in.buildingNo, in.unitNo, in.roomNo))
                         return std::unexpected(*near);
                     }
                     auto area = parseArea(row.cell("建筑面积(㎡)"));
                     if (!area) return std::unexpected(area.error());
                     in.area = *area;
                     auto handover = row.date("交付日期");
                     if (!handover) return std::unexpected(handover.error());
                     in.handoverDate = *handover;
                     // Copied out now because in is moved into SaveHouse on the next statement.
                     const std::vector<sql::Value> numbers{trim(in.buildingNo), trim(in.unitNo),
                                                           trim(in.roomNo)};
                     if (auto r = SaveHouse(s, std::move(in)); !r)
                       return std::unexpected(r.error());
                     // The house sheet's owner columns register the new house's principal owner.
                     if (std::string owner = row.text(kPrincipalOwner.name); !owner.empty()) {
                       // The owner needs the new house's id, which is read back by the three
                       // numbers within the same pass.
                       auto houseId = sql::scalarInt(c.db,
                                                     "SELECT id FROM house WHERE building_no = ? "
                                                     "AND unit_no = ? AND room_no = ?",
                                                     numbers);
                       if (!houseId) return std::unexpected(houseId.error());
                       OwnerInput o{.houseId = *houseId,
                                    .name = owner,
                                    .phone = row.text(kPhone.name),
                                    .relation = kPrincipalRelation};
                       // A failing owner fails the row although its house was already written; the
                       // failed row keeps the transaction from being committed.
                       if (auto r = SaveOwner(s, std::move(o)); !r)
                         return std::unexpected(r.error());
                     }
                     return RowOutcome::Created;
                   });
}

Result<ImportResult> ImportOwners(Store& s, const ImportSource& src, const ImportOptions& opt) {
  auto c = s.lease();
  auto houses = loadHouses(c.db);
  if (!houses) return std::unexpected(houses.error());
  // Same layout as key({house id, name}) below; the id joins as its decimal digits, as
  // std::to_string writes it.
  auto present = loadKeys(c.db, "SELECT house_id || '\x1f' || name || '\x1f' FROM owner");
  if (!present) return std::unexpected(present.error());
  return RunImport(s, src, opt, kOwnerSpecs, {"房号", "姓名"},
                   [&](const SheetRow& row, const SeenKey& seen) -> Result<RowOutcome> {
                     auto house = findHouse(*houses, row);
                     if (!house) return std::unexpected(house.error());
                     OwnerInput in{.houseId = *house,
                                   .name = row.text("姓名"),
                                   .phone = row.text("联系电话"),
                                   .idCard = row.text("身份证号"),
                                   .relation = row.text("与业主关系"),
                                   .remark = row.text("备注")};
                     if (!in.name.empty()) {
                       std::string k = key({std::to_string(*house), in.name});
                       if (auto earlier = seen(k)) return fail(DuplicateOf(*earlier));
                       if (present->contains(k)) return RowOutcome::Skipped;
                     }
                     std::string resident = row.text("是否常住");
                     if (resident != "" && resident != "是" && resident != "否")
                       return fail("是否常住请填写“是”或“否”");
                     // A blank cell counts as 否.
                     in.resident = resident == "是";
                     auto moveIn = row.date("入住日期");
                     if (!moveIn) return std::unexpected(moveIn.error());
                     in.moveInDate = *moveIn;
                     if (auto r = SaveOwner(s, std::move(in)); !r)
                       return std::unexpected(r.error());
                     return RowOutcome::Created;
                   });
}

Result<ImportResult> ImportOpeningFees(Store& s, const ImportSource& src,
                                       const ImportOptions& opt) {
  auto c = s.lease();
  // Settled once, so every row of the file uses the same prefix.
  const std::string prefix = opt.receiptPrefix.empty() ? ReceiptPrefix(s) : opt.receiptPrefix;
  auto houses = loadHouses(c.db);
  if (!houses) return std::unexpected(houses.error());
  std::unordered_map<std::string, int64_t> items;
  {
    sql::Stmt st(c.db, "SELECT name, id FROM fee_item");
    auto r = sql::forEachRow(st, [&](sql::Row& row) {
      // Read in a statement of its own: as two arguments of one call, name and id could be read in
      // either order.
      std::string name = row.text();
      items.emplace(std::move(name), row.i64());
    });
    if (!r) return std::unexpected(r.error());
  }
  auto present = loadKeys(c.db,
                          "SELECT house_id || '\x1f' || item_id || '\x1f' || period || "
                          "'\x1f' FROM fee_record");
  if (!present) return std::unexpected(present.error());
  return RunImport(
      s, src, opt, kFeeSpecs, {"房号", "收费项目", "费用期间", "应收金额(元)"},
      [&](const SheetRow& row, const SeenKey& seen) -> Result<RowOutcome> {
        auto house = findHouse(*houses, row);
        if (!house) return std::unexpected(house.error());
        std::string itemName = row.text("收费项目");
        if (itemName.empty()) return fail("请选择收费项目");
        auto item = items.find(itemName);
        if (item == items.end()) return fail("收费项目不存在：" + itemName);
        FeeInput in{.houseId = *house, .itemId = item->second, .period = row.text("费用期间")};
        // A blank period makes no key and goes on to SaveFeeRecord. ReadTextColumns turns 202612
        // into 2026-12, so both spellings count as the same period.
        if (!in.period.empty()) {
          std::string k = key({std::to_string(in.houseId), std::to_string(in.itemId), in.period});
          if (auto earlier = seen(k)) return fail(DuplicateOf(*earlier));
          if (present->contains(k)) return RowOutcome::Skipped;
        }
        auto receivable = ParseYuan(row.cell("应收金额(元)"), "应收金额(元)");
        if (!receivable) return std::unexpected(receivable.error());
        auto received = ParseYuan(row.cell("实收金额(元)"), "实收金额(元)");
        if (!received) return std::unexpected(received.error());
        auto payDate = row.date("收费日期");
        if (!payDate) return std::unexpected(payDate.error());
        in.receivableCents = *receivable;
        in.receivedCents = *received;
        in.payDate = *payDate;
        in.payMethod = row.text("收费方式");
        in.receiptNo = row.text("收据号");
        // An opening balance is history brought over: its payment keeps the typed number.
        auto r = SaveFeeRecord(s, Cashier{.name = opt.cashier}, prefix, std::move(in), true);
        if (!r) return std::unexpected(r.error());
        return RowOutcome::Created;
      });
}

}  // namespace core
