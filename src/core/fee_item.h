// Fee items: the record and its operations (fee_item.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

// One charge kind; refCount is filled by the list only. A "按用量" item bills the use of
// one meter kind at unitPriceMilli per unit, in tenths of a fen (0.001 yuan); its
// unitPriceCents is that price rounded to the fen, for the places that show cents.
struct FeeItem {
  int64_t id = 0;
  std::string name, method;
  int64_t unitPriceCents = 0;
  std::string cycle;
  bool enabled = false;
  std::string remark;
  int64_t refCount = 0;
  std::string meterKind;
  int64_t unitPriceMilli = 0;
  HOLLENBY_FIELDS(f("id", id); f("name", name); f("method", method);
                  f("unitPriceCents", unitPriceCents); f("cycle", cycle); f("enabled", enabled);
                  f("remark", remark); f("refCount", refCount); f("meterKind", meterKind);
                  f("unitPriceMilli", unitPriceMilli);)
};

// Items in id order, each with its fee-record count; all = false leaves out disabled ones.
Result<std::vector<FeeItem>> ListFeeItems(Store& s, bool all);
// The same rows one at a time, for the export.
Result<CursorPtr<FeeItem>> OpenFeeItemCursor(Store& s, bool all);
Status SaveFeeItem(Store& s, FeeItem item);
// Refused while any fee record points to the item.
Status DeleteFeeItem(Store& s, int64_t id);
// Area x unit price for "按面积", else the unit price; the enabled flag is not read.
// The first fee item's name, for a template's example row; "物业服务费" when there is none.
std::string FirstFeeItemName(Store& s);
Result<int64_t> SuggestedReceivable(Store& s, int64_t houseId, int64_t itemId);
// refCount 0; NotFound (kNoRows) when no item has the id.
Result<FeeItem> FeeItemByID(Store& s, int64_t id);

}  // namespace core
