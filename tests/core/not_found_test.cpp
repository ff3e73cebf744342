// Every module answers a missing row with ErrorCode::NotFound, so callers can branch on the
// code; the messages themselves are checked by each module's own tests.
#include <gtest/gtest.h>

#include <functional>

#include "core/arrears.h"
#include "core/dict.h"
#include "core/fee.h"
#include "core/fee_fixture.h"
#include "core/fee_item.h"
#include "core/house.h"
#include "core/store.h"
#include "core/user.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class NotFoundTest : public StoreTest {};

TEST_F(NotFoundTest, MissingRowsAnswerNotFound) {
  FeeRows rows(store());
  // One real house lets the cases that miss on another id get past the house lookup, so SaveOwner
  // misses on the owner and the second SuggestedReceivable on the fee item.
  const int64_t house = rows.house("1", "1", "101", 80);
  constexpr int64_t kMissing = 999999;
  auto& s = store();

  // The calls differ in arguments and result type, so each is wrapped in a closure with one
  // signature. The name is printed on failure, since the loop shares its assertions between the
  // cases.
  struct Case {
    const char* what;
    std::function<core::Status()> call;
  };
  // Drops the value of a Result and keeps its error, so calls that return a row fit the same table
  // as those returning a plain Status.
  auto status = [](auto r) -> core::Status {
    if (r) return {};
    return std::unexpected(r.error());
  };
  // Names, periods and amounts are filled in with plausible values, so that the id is what gets
  // refused and not an empty field, which would answer with a different error.
  const Case cases[] = {
      {"SaveHouse",
       [&] { return core::SaveHouse(s, {.id = kMissing, .buildingNo = "1", .roomNo = "9"}); }},
      {"DeleteHouse", [&] { return core::DeleteHouse(s, kMissing); }},
      {"SaveOwner house",
       [&] { return core::SaveOwner(s, {.houseId = kMissing, .name = "张三"}); }},
      {"SaveOwner",
       [&] { return core::SaveOwner(s, {.id = kMissing, .houseId = house, .name = "张三"}); }},
      {"DeleteOwner", [&] { return core::DeleteOwner(s, kMissing); }},
      {"GetUser", [&] { return status(core::GetUser(s, kMissing)); }},
      {"UpdateUser",
       [&] { return core::UpdateUser(s, {.id = kMissing, .name = "某人", .role = "管理员"}); }},
      {"SetUserStatus", [&] { return core::SetUserStatus(s, kMissing, "启用"); }},
      {"ResetPassword", [&] { return core::ResetPassword(s, kMissing, "secret123"); }},
      {"ChangePassword", [&] { return core::ChangePassword(s, "nobody", "old12345", "new12345"); }},
      {"SaveDict",
       [&] { return core::SaveDict(s, {.id = kMissing, .dtype = "报修类型", .value = "新值"}); }},
      {"DeleteDict", [&] { return core::DeleteDict(s, kMissing); }},
      {"DeleteFeeItem", [&] { return core::DeleteFeeItem(s, kMissing); }},
      {"FeeItemByID", [&] { return status(core::FeeItemByID(s, kMissing)); }},
      {"SuggestedReceivable house",
       [&] { return status(core::SuggestedReceivable(s, kMissing, 1)); }},
      {"SuggestedReceivable item",
       [&] { return status(core::SuggestedReceivable(s, house, kMissing)); }},
      {"SaveFeeRecord",
       [&] {
         // A non-zero id makes this an edit of an existing record. The house is real, so the
         // missing record is what has to be reported.
         return status(core::SaveFeeRecord(s, "张三", "SF",
                                           {.id = kMissing,
                                            .houseId = house,
                                            .itemId = 1,
                                            .period = "2026-11",
                                            .receivableCents = 100}));
       }},
      {"GetReceipt", [&] { return status(core::GetReceipt(s, kMissing)); }},
      {"GenerateReceivables",
       [&] {
         return status(core::GenerateReceivables(s, {.itemId = kMissing, .period = "2026-11"}));
       }},
      {"AddUrge", [&] { return core::AddUrge(s, kMissing, "电话", "", "张三"); }},
  };
  for (const auto& c : cases) {
    auto r = c.call();
    // This has to be an ASSERT, because error() may not be read from a result that holds a
    // success. It ends the test at the first call that succeeds, while a wrong code below lets the
    // remaining cases run.
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().code, core::ErrorCode::NotFound) << c.what << ": " << r.error().message;
  }
}

}  // namespace
