/*
 * Translates the path and type word of a decoding error into the Chinese labels a user sees.
 * FieldWords cuts the path down to its last key, then tries the rules from the most specific to
 * the most general: ids, whole arguments, a person's name, and finally the label table. The
 * operation's name matters where the key alone is ambiguous, and nounOf supplies the record's noun
 * for it. KindWords handles the other half of the sentence independently. The tables are constant,
 * so calls share no changing state.
 */
#include "app/field_words.h"

#include <array>
#include <utility>

namespace app {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The record an operation works on, by the noun in its name (longest first).
constexpr std::array kNouns = {
    Pair{"WorkOrder", "工单"}, Pair{"FeeRecord", "收费记录"}, Pair{"FeeItem", "收费项目"},
    Pair{"Payment", "收款"},   Pair{"Receipt", "收据"},       Pair{"Owner", "业主"},
    Pair{"House", "房屋"},     Pair{"User", "账号"},          Pair{"Parking", "车位"},
    Pair{"Vehicle", "车辆"},   Pair{"Ledger", "收支记录"},    Pair{"Visitor", "访客"},
    Pair{"Notice", "公告"},    Pair{"Dict", "字典项"},        Pair{"Backup", "备份"},
    Pair{"Urge", "催缴记录"},  Pair{"Fee", "收费记录"},       Pair{"Day", "日结"},
};

// Field keys and argument names as the pages label them.
constexpr std::array kFields = {
    Pair{"houseId", "房屋"},
    Pair{"itemId", "收费项目"},
    Pair{"feeId", "收费记录"},
    Pair{"parkingId", "车位"},
    Pair{"paymentId", "收款记录"},
    Pair{"closeId", "日结记录"},
    Pair{"page", "页码"},
    Pair{"size", "每页条数"},
    Pair{"keyword", "关键字"},
    Pair{"status", "状态"},
    Pair{"username", "登录账号"},
    Pair{"name", "名称"},
    Pair{"password", "密码"},
    Pair{"oldPassword", "原密码"},
    Pair{"newPassword", "新密码"},
    Pair{"role", "角色"},
    Pair{"perms", "页面权限"},
    Pair{"buildingNo", "楼栋"},
    Pair{"building", "楼栋"},
    Pair{"unitNo", "单元"},
    Pair{"roomNo", "房号"},
    Pair{"area", "面积"},
    Pair{"propertyType", "房屋性质"},
    Pair{"handoverDate", "交付日期"},
    Pair{"remark", "备注"},
    Pair{"phone", "联系电话"},
    Pair{"idCard", "身份证号"},
    Pair{"relation", "与业主关系"},
    Pair{"moveInDate", "入住日期"},
    Pair{"resident", "是否常住"},
    Pair{"attachments", "附件"},
    Pair{"attachment", "附件"},
    Pair{"images", "图片"},
    Pair{"path", "附件路径"},
    Pair{"method", "计费方式"},
    Pair{"unitPriceCents", "单价"},
    Pair{"cycle", "周期"},
    Pair{"enabled", "是否启用"},
    Pair{"period", "费用期间"},
    Pair{"months", "月数"},
    Pair{"receivableCents", "应收金额"},
    Pair{"receivedCents", "实收金额"},
    Pair{"amountCents", "金额"},
    Pair{"rentCents", "租金"},
    Pair{"payMethod", "收费方式"},
    Pair{"payDate", "收费日期"},
    Pair{"cashier", "收费员"},
    Pair{"receiptNo", "收据号"},
    Pair{"adjustReason", "调整原因"},
    Pair{"reason", "原因"},
    Pair{"onlyArrears", "仅看欠费"},
    Pair{"minDays", "欠费天数"},
    Pair{"code", "车位编号"},
    Pair{"ptype", "车位类型"},
    Pair{"plateNo", "车牌号"},
    Pair{"color", "车牌颜色"},
    Pair{"vtype", "车辆类型"},
    Pair{"ownerName", "车主姓名"},
    Pair{"expireDate", "到期日期"},
    Pair{"date", "日期"},
    Pair{"from", "开始日期"},
    Pair{"to", "结束日期"},
    Pair{"startDate", "开始日期"},
    Pair{"endDate", "结束日期"},
    Pair{"kind", "类型"},
    Pair{"category", "类别"},
    Pair{"counterpart", "往来单位"},
    Pair{"handler", "经办人"},
    Pair{"location", "位置"},
    Pair{"wtype", "报修类型"},
    Pair{"content", "内容"},
    Pair{"urgent", "紧急程度"},
    Pair{"assignee", "维修人员"},
    Pair{"result", "处理结果"},
    Pair{"materials", "所用材料"},
    Pair{"finishTime", "完成时间"},
    Pair{"hostName", "被访人"},
    Pair{"visitTime", "来访时间"},
    Pair{"leaveTime", "离开时间"},
    Pair{"title", "标题"},
    Pair{"ntype", "公告类型"},
    Pair{"dtype", "字典类型"},
    Pair{"value", "字典值"},
    Pair{"sort", "排序"},
    Pair{"file", "导入文件"},
    Pair{"checkOnly", "仅检查"},
    Pair{"groupBy", "统计方式"},
    Pair{"reply", "回复"},
    Pair{"payer", "交款人"},
    Pair{"lines", "收款明细"},
    Pair{"urgeTime", "催缴时间"},
    Pair{"operator", "经办人"},
    Pair{"communityName", "小区名称"},
    Pair{"companyName", "物业公司名称"},
    Pair{"receiptPrefix", "收据号前缀"},
    Pair{"receiptTitle", "收据抬头"},
    Pair{"urgeDays", "催缴天数"},
};

// The record an operation works on: "账号" for CreateUser.
std::string nounOf(std::string_view op) {
  // The first entry found anywhere in the name wins, so a noun contained in another must come
  // after it: with Fee ahead of FeeItem, a fee item would be called 收费记录. Case counts, since the
  // search is exact.
  for (auto [noun, words] : kNouns)
    if (op.find(noun) != std::string_view::npos) return std::string(words);
  // Callers must cope with the empty result: the id rule then says just 编号, and the record rule
  // puts 记录 in its place.
  return "";
}

// Arguments that carry a whole record.
constexpr std::array<std::string_view, 9> kRecordArgs = {
    "input", "order", "entry", "item", "notice", "parking", "vehicle", "visitor", "dict"};

}  // namespace

// For CreateUser and input.name, the key becomes name, the id and whole-argument rules pass it by,
// and User in the operation gives 姓名 instead of the table's 名称.
std::string FieldWords(std::string_view op, std::string_view path) {
  // The last key: "items[2].amountCents" -> "amountCents"; "ids[3]" -> "ids".
  std::string_view key = path;
  // The dot is cut before the bracket, so an index on an outer step, as in items[2].amountCents,
  // is already gone and only one on the last step remains.
  if (auto dot = key.rfind('.'); dot != std::string_view::npos) key = key.substr(dot + 1);
  if (auto bracket = key.find('['); bracket != std::string_view::npos) key = key.substr(0, bracket);
  // Applies at any depth, so id and input.id read alike. It stands ahead of the table, which has
  // no entry for either key.
  if (key == "id" || key == "ids") return nounOf(op) + "编号";
  // key equals path only when nothing was cut off, meaning the error concerns the whole argument.
  // A field inside it, such as settings.urgeDays, goes on to the table and becomes 催缴天数.
  if (key == path && key == "query") return "查询条件";
  if (key == path && key == "settings") return "系统设置";
  // These argument names say little by themselves, so the noun comes from the operation: input of
  // CreateUser becomes 账号信息. An indexed path such as item[0] does not match, because its key is
  // shorter than the path.
  for (auto arg : kRecordArgs)
    if (key == path && key == arg) return (nounOf(op).empty() ? "记录" : nounOf(op)) + "信息";
  // A person's name where the record is a person.
  if (key == "name")
    for (std::string_view person : {"User", "Owner", "Visitor", "FirstAdmin"})
      if (op.find(person) != std::string_view::npos) return "姓名";
  // Whole keys are compared here, so the order of kFields does not matter, unlike that of kNouns.
  // A new field needs an entry to get a label of its own.
  for (auto [k, words] : kFields)
    if (k == key) return std::string(words);
  // Reached by keys without a label, including the "?" that decodeArgs passes for an argument with
  // no name. The raw key stays out of the user's sentence.
  return "参数中的一项";
}

// Takes the words that the decode overloads put in DecodeError::expected, so the literals here
// must match theirs exactly.
std::string KindWords(std::string_view expected) {
  if (expected == "布尔值") return "是或否";
  // The page's user need not tell an object from an array, so both share one phrase.
  if (expected == "对象" || expected == "数组") return "一组内容";
  // 整数, 数字 and 文本 are plain enough to show as they are; a new type word would also pass through
  // unchanged.
  return std::string(expected);
}

}  // namespace app
