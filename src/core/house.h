// The house register and its owners: records and operations (house.cpp, owner.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

// One row of the house list; roomText and the owner fields are derived when read.
struct House {
  int64_t id = 0;
  std::string buildingNo, unitNo, roomNo, roomText;
  double area = 0;
  std::string propertyType, status, handoverDate, remark, ownerName, ownerPhone;
  int64_t ownerCount = 0;
  std::string createdAt;
  HOLLENBY_FIELDS(f("id", id); f("buildingNo", buildingNo); f("unitNo", unitNo);
                  f("roomNo", roomNo); f("roomText", roomText); f("area", area);
                  f("propertyType", propertyType); f("status", status);
                  f("handoverDate", handoverDate); f("remark", remark); f("ownerName", ownerName);
                  f("ownerPhone", ownerPhone); f("ownerCount", ownerCount);
                  f("createdAt", createdAt);)
};

struct HouseInput {
  int64_t id = 0;
  std::string buildingNo, unitNo, roomNo;
  double area = 0;
  std::string propertyType, status, handoverDate, remark;
  HOLLENBY_FIELDS(f("id", id); f("buildingNo", buildingNo); f("unitNo", unitNo);
                  f("roomNo", roomNo); f("area", area); f("propertyType", propertyType);
                  f("status", status); f("handoverDate", handoverDate); f("remark", remark);)
};

// One entry of the house picker.
struct RoomOption {
  int64_t id = 0;
  std::string roomText;
  double area = 0;
  std::string owner, status;
  HOLLENBY_FIELDS(f("id", id); f("roomText", roomText); f("area", area); f("owner", owner);
                  f("status", status);)
};

struct Owner {
  int64_t id = 0, houseId = 0;
  std::string name, phone, idCard, relation, moveInDate;
  bool resident = false;
  std::string remark, attachments, roomText, buildingNo, createdAt;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("name", name); f("phone", phone);
                  f("idCard", idCard); f("relation", relation); f("moveInDate", moveInDate);
                  f("resident", resident); f("remark", remark); f("attachments", attachments);
                  f("roomText", roomText); f("buildingNo", buildingNo); f("createdAt", createdAt);)
};

struct OwnerInput {
  int64_t id = 0, houseId = 0;
  std::string name, phone, idCard, relation, moveInDate;
  bool resident = false;
  std::string remark, attachments;
  HOLLENBY_FIELDS(f("id", id); f("houseId", houseId); f("name", name); f("phone", phone);
                  f("idCard", idCard); f("relation", relation); f("moveInDate", moveInDate);
                  f("resident", resident); f("remark", remark); f("attachments", attachments);)
};

// Houses in natural order with their principal owner; total counts before paging.
Result<ListResult<House>> ListHouses(Store& s, const Query& q);
// Every row of the list's filter in its order, for the export.
Result<CursorPtr<House>> OpenHouseCursor(Store& s, const Query& q);
// Distinct building numbers by integer value.
Result<std::vector<std::string>> HouseBuildings(Store& s);
// Every house for the picker, in natural order.
Result<std::vector<RoomOption>> RoomOptions(Store& s);
Status SaveHouse(Store& s, HouseInput in);
// Refused while fee records, work orders or visitors point to the house; owners cascade.
Status DeleteHouse(Store& s, int64_t id);
Result<ListResult<Owner>> ListOwners(Store& s, const Query& q);
// Every row of the list's filter in its order, for the export.
Result<CursorPtr<Owner>> OpenOwnerCursor(Store& s, const Query& q);
// At most one "主业主" per house.
Status SaveOwner(Store& s, OwnerInput in);
Status DeleteOwner(Store& s, int64_t id);

}  // namespace core
