// Work orders: numbering, the save rules, every transition and its refusal, deletion by role,
// and the list's counts, order and filters.
#include "core/workorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/house.h"
#include "core/store.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

// The helpers record a failure when a call is refused and return 0 or an empty object, so a test
// can go on to its own checks.
class WorkOrderTest : public StoreTest {
 protected:
  // Saves a house without a unit, so its room text is building, 栋 and room: "5" and "1801" give
  // 5栋1801. The id comes from matching that text and stays 0 if nothing matches. A named owner is
  // added as 主业主, the name an order for that house then shows.
  int64_t house(const std::string& building, const std::string& room,
                const std::string& owner = "") {
    EXPECT_TRUE(core::SaveHouse(store(), {.buildingNo = building, .roomNo = room}));
    auto rooms = core::RoomOptions(store());
    int64_t id = 0;
    for (const auto& r : *rooms)
      if (r.roomText == building + "栋" + room) id = r.id;
    if (!owner.empty()) {
      EXPECT_TRUE(core::SaveOwner(store(), {.houseId = id, .name = owner, .relation = "主业主"}));
    }
    return id;
  }
  // Fills in what a test leaves empty, so a test names only the fields it is about. Only empty
  // strings are replaced: a value of blanks goes through unchanged, and a location is supplied
  // only when there is neither a house nor a location.
  int64_t save(core::WorkOrderInput in) {
    if (in.wtype.empty()) in.wtype = "水电故障";
    if (in.content.empty()) in.content = "厨房水管漏水";
    if (in.houseId == 0 && in.location.empty()) in.location = "3栋大堂";
    auto id = core::SaveWorkOrder(store(), in);
    EXPECT_TRUE(id) << (id ? "" : id.error().message);
    return id.value_or(0);
  }
  core::WorkOrder get(int64_t id) {
    auto w = core::GetWorkOrder(store(), id);
    EXPECT_TRUE(w) << (w ? "" : w.error().message);
    return w.value_or(core::WorkOrder{});
  }
  core::WorkOrderListResult list(const core::Query& q) {
    auto r = core::ListWorkOrders(store(), q);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r.value_or(core::WorkOrderListResult{});
  }
  // An order brought to `status` through the transitions.
  int64_t orderIn(const std::string& status) {
    // Done and rejected orders are dispatched first, because only an order in 维修中 can be finished
    // or rejected. Any status other than the three tested here leaves the order in 维修中.
    int64_t id = save({});
    if (status == core::kWoPending) return id;
    EXPECT_TRUE(core::DispatchWorkOrder(store(), id, "李师傅"));
    if (status == core::kWoDone) {
      EXPECT_TRUE(core::FinishWorkOrder(store(), id, "已更换", "", ""));
    }
    if (status == core::kWoRejected) {
      // The reason has eleven characters with its comma; fewer than ten would be refused.
      EXPECT_TRUE(core::RejectWorkOrder(store(), id, "现场无人，无法入户维修"));
    }
    return id;
  }
  // Turns success into "ok", so one column of a case table can hold either a success or the exact
  // refusal.
  static std::string message(const core::Status& r) { return r ? "ok" : r.error().message; }
};

TEST_F(WorkOrderTest, NumbersRunPerYearFromTheCountProbingPastTakenNumbers) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(save({}));
  EXPECT_EQ(get(ids[0]).orderNo, "WX-2026-0001");
  EXPECT_EQ(get(ids[4]).orderNo, "WX-2026-0005");

  // Third of five deleted: the count gives 5, which is taken, so 6.
  ASSERT_TRUE(core::DeleteWorkOrder(store(), ids[2], false));
  EXPECT_EQ(get(save({})).orderNo, "WX-2026-0006");
  // The newest deleted: its number is issued again.
  int64_t newest = save({});
  // Five orders remain before this save (1, 2, 4, 5 and 6), so the count again gives a taken
  // number, 6, and probing moves on to 7.
  EXPECT_EQ(get(newest).orderNo, "WX-2026-0007");
  ASSERT_TRUE(core::DeleteWorkOrder(store(), newest, false));
  // After the deletion the same five remain, so the search takes the same path: 6 is taken and 7
  // is free.
  EXPECT_EQ(get(save({})).orderNo, "WX-2026-0007");

  // Six orders of 2026 are still stored, and none of them counts towards the first number of 2027.
  clock_->set(At(2027, 1, 1, 0, 0, 1));
  EXPECT_EQ(get(save({})).orderNo, "WX-2027-0001");
}

TEST_F(WorkOrderTest, ANumberTakenBetweenReadAndInsertIsAChineseConflictAndSavesNothing) {
  SKIP_ON_SERVER();  // the stand-in second desk is an SQLite trigger
  // Another writer taking the computed number at the last moment, played by a trigger.
  auto c = store().lease();
  // A TEMP trigger exists only on the connection that created it, so the save below must run on
  // the connection leased here. The WHEN clause limits it to the 抢号 order, and its own insert uses
  // 其他, so it does not meet that condition itself.
  ASSERT_TRUE(
      c.db.exec("CREATE TEMP TRIGGER race BEFORE INSERT ON workorder WHEN NEW.wtype = '抢号' BEGIN "
                "INSERT INTO workorder(order_no, wtype, content, created_at, updated_at) "
                "VALUES (NEW.order_no, '其他', 'x', '', ''); END"));
  auto r = core::SaveWorkOrder(store(), {.location = "大堂", .wtype = "抢号", .content = "灯不亮"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "工单号生成失败，请重试");
  EXPECT_EQ(r.error().code, core::ErrorCode::Conflict);
  // Zero covers the trigger's row as well as the refused order, since both inserts belong to the
  // same transaction.
  EXPECT_EQ(list({}).total, 0);  // the whole transaction rolled back
}

TEST_F(WorkOrderTest, SavesFromTwoThreadsNeverShareANumber) {
  std::vector<std::thread> threads;
  std::vector<std::string> failures;
  std::mutex mu;
  core::Store& shared = store();  // opened here: the lazy open is not for two threads at once
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        auto r = core::SaveWorkOrder(shared, {.location = "大堂", .wtype = "其他", .content = "x"});
        if (!r) {
          // Both threads append to one vector, so the lock is needed. The messages are only
          // collected here and checked after the join.
          std::lock_guard lock(mu);
          failures.push_back(r.error().message);
        }
      }
    });
  for (auto& t : threads) t.join();
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
  std::set<std::string> numbers;
  for (const auto& w : list({}).list) numbers.insert(w.orderNo);
  EXPECT_EQ(numbers.size(), 80u);
  // Two threads saving 40 orders each make 80. With 80 distinct numbers and 0080 the greatest,
  // none was skipped; zero padding makes the set's string order match the numeric order.
  EXPECT_EQ(*numbers.rbegin(), "WX-2026-0080");
}

// The first row lacks type, content and place, and the second lacks content and place, so their
// messages show the order type, content, place. The fourth is valid except for its id, which names
// no order.
TEST_F(WorkOrderTest, SaveRefusesInTheRuleOrderAndNormalisesWhatItStores) {
  struct Case {
    core::WorkOrderInput in;
    const char* message;
  } cases[] = {
      {{.wtype = " ", .content = ""}, "请选择报修类型"},
      {{.wtype = "其他", .content = " \n"}, "请填写报修内容"},
      {{.location = "  ", .wtype = "其他", .content = "灯不亮"}, "请选择房号或填写公共区域位置"},
      {{.id = 99, .location = "大堂", .wtype = "其他", .content = "灯不亮"}, "工单不存在"},
  };
  for (const auto& k : cases) {
    auto r = core::SaveWorkOrder(store(), k.in);
    ASSERT_FALSE(r) << k.message;
    EXPECT_EQ(r.error().message, k.message);
  }
  EXPECT_EQ(list({}).total, 0);

  // None of these values is empty, so save() passes them on as they are and the checks below show
  // what SaveWorkOrder itself does. Blank images become an empty JSON list, and the unset urgency
  // becomes 普通.
  int64_t id = save({.location = " 3栋大堂 ",
                     .wtype = " 门窗损坏",
                     .content = " 窗户\n关不上 ",
                     .phone = " 13800001111 ",
                     .images = " "});
  auto w = get(id);
  EXPECT_EQ(w.location, "3栋大堂");
  // Without a house the location stands in for the room text, and there is no owner to show.
  EXPECT_EQ(w.roomText, "3栋大堂");
  EXPECT_EQ(w.ownerName, "");
  EXPECT_EQ(w.wtype, " 门窗损坏");  // stored as received
  EXPECT_EQ(w.content, "窗户\n关不上");
  EXPECT_EQ(w.phone, "13800001111");
  EXPECT_EQ(w.urgent, "普通");
  EXPECT_EQ(w.images, "[]");
  EXPECT_EQ(w.status, "待派单");
  EXPECT_EQ(w.createdAt, "2026-11-06 08:30:15");

  int64_t home = house("5", "1801", "王芳");
  // Moving the clock a minute lets the checks tell the two times apart: the edit must move
  // updatedAt to 08:31:15 and leave createdAt at 08:30:15.
  clock_->advance(60);
  // The edit moves the order from a public area to a house, so room text and owner now come from
  // the house, while the id and the order number stay.
  EXPECT_EQ(save({.id = id,
                  .houseId = home,
                  .wtype = "水电故障",
                  .content = "跳闸",
                  .urgent = "紧急",
                  .images = R"(["attachments/a.png"])"}),
            id);
  w = get(id);
  EXPECT_EQ(w.roomText, "5栋1801");
  EXPECT_EQ(w.ownerName, "王芳");
  EXPECT_EQ(w.urgent, "紧急");
  EXPECT_EQ(w.images, R"(["attachments/a.png"])");
  EXPECT_EQ(w.orderNo, "WX-2026-0001");
  EXPECT_EQ(w.createdAt, "2026-11-06 08:30:15");
  EXPECT_EQ(w.updatedAt, "2026-11-06 08:31:15");
}

TEST_F(WorkOrderTest, EveryTransitionFromEveryStatus) {
  using Step = std::function<core::Status(core::Store&, int64_t)>;
  // A successful save yields an id where the other steps yield a plain Status, so this drops the
  // id and passes on the error to fit the Step type.
  const Step edit = [](core::Store& s, int64_t id) -> core::Status {
    auto r =
        core::SaveWorkOrder(s, {.id = id, .location = "大堂", .wtype = "其他", .content = "x"});
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const Step dispatch = [](core::Store& s, int64_t id) {
    return core::DispatchWorkOrder(s, id, " 李师傅 ");
  };
  const Step start = [](core::Store& s, int64_t id) {
    return core::StartWorkOrder(s, id, "张师傅");
  };
  const Step finish = [](core::Store& s, int64_t id) {
    return core::FinishWorkOrder(s, id, "已修复", "", "");
  };
  const Step reject = [](core::Store& s, int64_t id) {
    return core::RejectWorkOrder(s, id, "重复报修，已在其他工单处理");
  };
  struct Case {
    const char* from;
    const char* name;
    Step step;
    const char* outcome;  // "ok" or the refusal
  } cases[] = {
      {"待派单", "edit", edit, "ok"},
      {"待派单", "dispatch", dispatch, "ok"},
      {"待派单", "start", start, "ok"},
      {"待派单", "finish", finish, "仅维修中的工单可以完工"},
      {"待派单", "reject", reject, "仅维修中的工单可以驳回"},
      {"维修中", "edit", edit, "仅待派单状态的工单可以编辑"},
      {"维修中", "dispatch", dispatch, "该工单不是待派单状态，无法派单"},
      {"维修中", "start", start, "该工单不是待派单状态，无法接单"},
      {"维修中", "finish", finish, "ok"},
      {"维修中", "reject", reject, "ok"},
      {"已完成", "edit", edit, "仅待派单状态的工单可以编辑"},
      {"已完成", "dispatch", dispatch, "该工单不是待派单状态，无法派单"},
      {"已完成", "finish", finish, "仅维修中的工单可以完工"},
      {"已完成", "reject", reject, "仅维修中的工单可以驳回"},
      {"驳回", "edit", edit, "仅待派单状态的工单可以编辑"},
      {"驳回", "dispatch", dispatch, "该工单不是待派单状态，无法派单"},
      {"驳回", "start", start, "该工单不是待派单状态，无法接单"},
      {"驳回", "finish", finish, "仅维修中的工单可以完工"},
      {"驳回", "reject", reject, "仅维修中的工单可以驳回"},
  };
  // An accepted step changes the order's status, so each row needs an order of its own.
  for (const auto& k : cases) {
    int64_t id = orderIn(k.from);
    EXPECT_EQ(message(k.step(store(), id)), k.outcome) << k.from << " " << k.name;
    // A refusal must also leave the status untouched. For accepted steps only the outcome is
    // checked here; TransitionsSetTheirFields looks at what dispatching and finishing write.
    if (std::string(k.outcome) != "ok") {
      EXPECT_EQ(get(id).status, k.from) << k.from << " " << k.name;
    }
  }
  // On a missing id each transition reports its own refusal.
  EXPECT_EQ(message(finish(store(), 999)), "仅维修中的工单可以完工");
  EXPECT_EQ(message(dispatch(store(), 999)), "该工单不是待派单状态，无法派单");
  EXPECT_EQ(message(core::DispatchWorkOrder(store(), 1, " ")), "请选择维修人员");
  EXPECT_EQ(message(core::StartWorkOrder(store(), 1, "")), "请填写维修人员");
  // Order 1, from the first case, was edited but never dispatched, so finishing it would be
  // refused for its status too. The blank result is reported instead, which shows the argument is
  // checked first.
  EXPECT_EQ(message(core::FinishWorkOrder(store(), 1, " ", "", "")), "请填写维修结果");
}

TEST_F(WorkOrderTest, TransitionsSetTheirFields) {
  int64_t id = save({});
  // The clock moves ten minutes before each transition, so the dispatch time (08:40:15) and the
  // finish time (08:50:15) can be told apart from each other and from the registration.
  clock_->advance(600);
  ASSERT_TRUE(core::DispatchWorkOrder(store(), id, " 李师傅 "));
  auto w = get(id);
  EXPECT_EQ(w.status, "维修中");
  EXPECT_EQ(w.assignee, "李师傅");
  EXPECT_EQ(w.dispatchTime, "2026-11-06 08:40:15");
  clock_->advance(600);
  ASSERT_TRUE(core::FinishWorkOrder(store(), id, " 更换阀门 ", " 阀门 1 个 ", " "));
  w = get(id);
  EXPECT_EQ(w.status, "已完成");
  EXPECT_EQ(w.result, "更换阀门");
  EXPECT_EQ(w.materials, "阀门 1 个");
  EXPECT_EQ(w.finishTime, "2026-11-06 08:50:15");  // blank: now
  EXPECT_EQ(w.updatedAt, "2026-11-06 08:50:15");

  int64_t other = orderIn("维修中");
  // The given time lies a day ahead of the clock, which is accepted: a finish time is bounded by
  // the registration, not by now.
  ASSERT_TRUE(core::FinishWorkOrder(store(), other, "已修复", "", "2026-11-07 09:05:00"));
  EXPECT_EQ(get(other).finishTime, "2026-11-07 09:05:00");  // stored as given
}

TEST_F(WorkOrderTest, AFinishTimeBeforeTheRegistrationIsRefusedToTheMinute) {
  int64_t id = orderIn("维修中");  // registered 2026-11-06 08:30:15
  // 08:29 is the minute before the registration's. The message shows that limit without its
  // seconds.
  auto r = core::FinishWorkOrder(store(), id, "已修复", "", "2026-11-06 08:29:00");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "完工时间不能早于登记时间（2026-11-06 08:30）");
  EXPECT_EQ(get(id).status, "维修中");
  // The page sends minutes: the minute of the registration itself is accepted.
  EXPECT_EQ(message(core::FinishWorkOrder(store(), id, "已修复", "", "2026-11-06 08:30:00")), "ok");
}

TEST_F(WorkOrderTest, AFinishTimeIsTrimmedAndMustBeARealDateTime) {
  const char* bad = "完工时间不是有效的日期时间（如 2026-11-06 08:30:00）";
  struct Case {
    const char* sent;
    const char* outcome;  // the message, or the finish time stored
  } cases[] = {
      {" 2099-01-01 00:00:00 ", "2099-01-01 00:00:00"},
      {"\t2026-11-07 09:05:00\n", "2026-11-07 09:05:00"},
      {"2026-11-07 09:05", "2026-11-07 09:05:00"},  // the minute form
      {"abc", bad},
      {"2026-11-07", bad},
      {"2026-02-30 09:00:00", bad},
      {"2026-11-07 24:00:00", bad},
      {"2026-11-07T09:05:00", bad},
      {"2026-11-07 09:05:00x", bad},
      {" 2026-11-06 08:29:00 ", "完工时间不能早于登记时间（2026-11-06 08:30）"},
  };
  // 2026-02-30 and 24:00:00 have the right shape but name no real date or time, while a date
  // alone, a T separator and a trailing letter break the shape. The last row shows that the
  // comparison with the registration also applies after trimming.
  for (const auto& k : cases) {
    int64_t id = orderIn("维修中");  // registered 2026-11-06 08:30:15
    auto r = core::FinishWorkOrder(store(), id, "已修复", "", k.sent);
    // The outcome column holds either a time or a message. Both branches compare against it, so a
    // bad time that is accepted and a good one that is refused both fail.
    if (r) {
      EXPECT_EQ(get(id).finishTime, k.outcome) << k.sent;
    } else {
      EXPECT_EQ(r.error().message, k.outcome) << k.sent;
      EXPECT_EQ(get(id).status, "维修中") << k.sent;
      // A refused time must not be stored either, or an order still in 维修中 would show a finish
      // time.
      EXPECT_EQ(get(id).finishTime, "") << k.sent;
    }
  }
}

TEST_F(WorkOrderTest, RejectReasonCountsCharactersNotBytes) {
  struct Case {
    const char* reason;
    bool accepted;
  } cases[] = {
      {"  现场无人无法入户维  ", false},  // nine characters padded with blanks (27 bytes)
      {"现场无人无法入户维修", true},     // ten
      {"abcdefghi", false},
      {"abcdefghij", true},
  };
  // Counted in bytes, the first reason would pass easily, and with its four blanks it would make
  // thirteen characters. It is refused only if the text is trimmed first and then counted by
  // character.
  for (const auto& k : cases) {
    int64_t id = orderIn("维修中");
    auto r = core::RejectWorkOrder(store(), id, k.reason);
    EXPECT_EQ(message(r), k.accepted ? "ok" : "驳回原因不得少于 10 个字") << k.reason;
  }
  int64_t id = orderIn("维修中");
  ASSERT_TRUE(core::RejectWorkOrder(store(), id, " 业主取消报修，无需维修 "));
  EXPECT_EQ(get(id).rejectReason, "业主取消报修，无需维修");
}

TEST_F(WorkOrderTest, DeletionOfACompletedOrderNeedsAnAdministrator) {
  struct Case {
    const char* status;
    bool admin;
    const char* outcome;
  } cases[] = {
      {"待派单", false, "ok"}, {"维修中", false, "ok"},
      {"驳回", false, "ok"},   {"已完成", false, "已完成工单不允许删除，请联系管理员处理"},
      {"已完成", true, "ok"},
  };
  for (const auto& k : cases) {
    int64_t id = orderIn(k.status);
    // The administrator flag matters only for 已完成; the other statuses can be deleted without it.
    EXPECT_EQ(message(core::DeleteWorkOrder(store(), id, k.admin)), k.outcome) << k.status;
  }
  // An administrator too gets the refusal for a missing order, not a silent success.
  EXPECT_EQ(message(core::DeleteWorkOrder(store(), 999, true)), "工单不存在");
  EXPECT_EQ(core::GetWorkOrder(store(), 999).error().message, "工单不存在");
}

TEST_F(WorkOrderTest, ListCountsIgnoreTheStatusAndRowsRunByRankThenNewest) {
  // Made oldest first: p1 d1 p2 r1 m1 d2 m2 p3 (p pending, m processing, d done, r rejected).
  std::map<std::string, int64_t> ids;
  // The clock stands still while these are made, so their registration times are equal and cannot
  // decide which is newest. The expected order must come from the order of saving.
  for (std::string name : {"p1", "d1", "p2", "r1", "m1", "d2", "m2", "p3"}) {
    const char* status = name[0] == 'p'   ? "待派单"
                         : name[0] == 'm' ? "维修中"
                         : name[0] == 'd' ? "已完成"
                                          : "驳回";
    ids[name] = orderIn(status);
  }
  // Translates row ids back to the labels above. An id without a label would add nothing to the
  // string, so the totals are checked separately.
  auto names = [&](const core::WorkOrderListResult& r) {
    std::string out;
    for (const auto& w : r.list)
      for (const auto& [n, id] : ids)
        if (id == w.id) out += (out.empty() ? "" : " ") + n;
    return out;
  };
  auto all = list({});
  // The ranks run pending, processing, rejected, done, with the last saved first inside each.
  EXPECT_EQ(names(all), "p3 p2 p1 m2 m1 r1 d2 d1");
  EXPECT_EQ(all.total, 8);
  EXPECT_EQ(all.pending, 3);
  EXPECT_EQ(all.processing, 2);
  EXPECT_EQ(all.done, 2);
  EXPECT_EQ(all.rejected, 1);

  // Pages cut across the ranks.
  struct Page {
    int64_t page, size;
    const char* rows;
  } pages[] = {{1, 2, "p3 p2"}, {2, 2, "p1 m2"},    {3, 2, "m1 r1"},         {4, 2, "d2 d1"},
               {5, 2, ""},      {2, 3, "m2 m1 r1"}, {0, 5, "p3 p2 p1 m2 m1"}};
  // Page 2 of size 2 starts on the last pending order and continues with the first processing one,
  // so ranking must come before paging. Page 0 is read as page 1, and a page past the end is empty
  // but keeps the total of 8.
  for (const auto& p : pages) {
    auto r = list({.page = p.page, .size = p.size});
    EXPECT_EQ(names(r), p.rows) << p.page << "/" << p.size;
    EXPECT_EQ(r.total, 8);
  }

  auto done = list({.page = 1, .size = 10, .status = " 已完成 "});
  EXPECT_EQ(names(done), "d2 d1");
  EXPECT_EQ(done.total, 8);  // the same counts on every tab
  EXPECT_EQ(done.pending, 3);
  // Only m2 and m1 are in 维修中, so page 2 of size 1 gives m1: paging counts the rows left after the
  // status filter.
  EXPECT_EQ(names(list({.page = 2, .size = 1, .status = "维修中"})), "m1");
}

TEST_F(WorkOrderTest, ListFiltersOnKeywordBuildingAndRegistrationDates) {
  int64_t h5 = house("5", "1801", "王芳");
  int64_t h12 = house("12", "302");
  int64_t a = save({.houseId = h5, .content = "卫生间漏水"});
  // The last second of one day and the first of the next put the orders on both sides of midnight,
  // where a date filter that cut off the end of a day would lose b.
  clock_->set(At(2026, 11, 7, 23, 59, 59));
  int64_t b = save({.houseId = h12, .content = "门禁卡失灵"});
  clock_->set(At(2026, 11, 8, 0, 0, 0));
  int64_t c = save({.location = "5栋大堂", .content = "灯不亮"});

  // Building 5 leaves out c although its location starts with 5栋, because only the house's
  // building is compared. Building 1 finds nothing although 12 begins with it, so the match is on
  // the whole value.
  struct Case {
    core::Query q;
    std::vector<int64_t> ids;
  } cases[] = {
      {{.keyword = " 漏水 "}, {a}},
      {{.keyword = "51801"}, {a}},  // building and room run together
      {{.keyword = "WX-2026-0002"}, {b}},
      {{.keyword = "5栋"}, {c}},  // location; room texts are not searched
      {{.building = "5"}, {a}},   // public-area orders are left out
      {{.building = "1"}, {}},
      {{.from = "2026-11-07", .to = "2026-11-07"}, {b}},
      {{.from = "2026-11-08"}, {c}},
      {{.to = "2026-11-06"}, {a}},
  };
  for (const auto& k : cases) {
    auto r = list(k.q);
    std::vector<int64_t> got;
    for (const auto& w : r.list) got.push_back(w.id);
    EXPECT_EQ(got, k.ids) << k.q.keyword << k.q.building << k.q.from << k.q.to;
    // Unlike the status filter, these filters narrow the total as well as the rows.
    EXPECT_EQ(r.total, static_cast<int64_t>(k.ids.size()));
  }
  auto rows = list({.building = "12"}).list;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].roomText, "12栋302");
  EXPECT_EQ(rows[0].ownerName, "");
}

}  // namespace
