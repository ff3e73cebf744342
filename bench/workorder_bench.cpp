// Work orders, visitors and notices of the benchmark community (30,000 orders, 200,000 visits
// and 2,000 notices at 1x, made by GenerateServices), and the page-1 lists and a registration
// against the best plain SQL for the same answer.
#include "workorder_bench.h"

#include <algorithm>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "community.h"
#include "core/notice.h"
#include "core/visitor.h"
#include "core/workorder.h"
#include "figures.h"

namespace bench {

namespace {

namespace sql = core::sql;

// Fills the work order, visitor and notice tables with repeatable rows, then times the lists and a
// registration over them. GenerateServices needs the houses to be there already, because grow
// draws house ids from their count; grow writes the three tables in one transaction and counts the
// rows in this struct. WorkOrderBench measures each list through the App and through the store
// function against one plain SQL time. Its queries name fixed months and statuses that the
// generated dates and the newest open rows are laid out to fill. The registration runs last, since
// it adds orders that would change the lists' counts.
struct Grown {
  int64_t orders = 0, visitors = 0, notices = 0;
};

// A time stamp `minutes` after 2022-01-01 00:00:00 local time.
std::string stamp(int64_t minutes) {
  // The minutes become seconds before they are added, so stamp(600) is ten hours after the start.
  return core::formatNow(core::fromLocal({2022, 1, 1, 0, 0, 0}) + minutes * 60);
}

// houses must be at least 1, because it is the divisor of the random house ids. An error returns
// before the commit at the end is reached.
core::Result<Grown> grow(sql::Db& db, int64_t houses, const CommunitySize& size) {
  // The fixed seed gives the same rows for the same sizes and house count. One generator serves
  // the tables in turn, so an added or removed draw changes the values that follow it.
  std::mt19937 rng(20261107);
  Grown g;
  sql::Transaction tx(db);
  if (!tx.begun()) return std::unexpected(tx.begun().error());
  // 2022-01-01 to 2026-11-06: about 2,500,000 minutes.
  const int64_t span = 2'500'000;
  {
    static const char* kTypes[] = {"水电故障", "门窗损坏", "电梯故障",
                                   "门禁故障", "公共设施", "其他"};
    // The second text lists the columns and the third is one row's placeholders; the two and the
    // values given to add must agree in number and order, fifteen here.
    BatchInsert st(db,
                   "INSERT INTO workorder(order_no, house_id, location, wtype, content, urgent, "
                   "phone, status, assignee, dispatch_time, result, finish_time, reject_reason, "
                   "created_at, updated_at)",
                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int n = size.workorders;
    std::string year;
    int seq = 0;
    for (int i = 0; i < n; ++i) {
      // span is 64-bit, so the product is too: 2,500,000 times 29,999 would overflow 32 bits.
      // Multiplying before dividing spreads the orders evenly, about 83 minutes apart at 30,000.
      std::string created = stamp(span * i / n);
      // The stamps never go backwards, so a changed year means a new one has begun and its numbers
      // restart: the first order of 2023 is WX-2023-0001.
      if (created.substr(0, 4) != year) year = created.substr(0, 4), seq = 0;
      std::string no = fmt::format("WX-{}-{:04}", year, ++seq);
      // About one order in five is for a public area. It has house 0 and a location text, while
      // the others have a house and an empty location; the list query shows the location when its
      // join finds no house.
      bool publicArea = rng() % 5 == 0;
      int64_t house = publicArea ? 0 : 1 + rng() % houses;
      // The newest orders are still open; older ones are done or, some, rejected.
      const char* status = i >= n - 120      ? (i % 2 ? "待派单" : "维修中")
                           : rng() % 20 == 0 ? "驳回"
                                             : "已完成";
      // The last 120 orders alternate between 待派单 and 维修中, sixty of each, which gives the first
      // list page more than the ten open orders it needs. Every status but 待派单 counts as
      // dispatched, the rejected ones included.
      bool dispatched = std::string(status) != "待派单";
      // Ten hours after creation; it serves as dispatch time, finish time and last update alike.
      std::string later = stamp(span * i / n + 600);
      auto r = st.add(
          {no, house, publicArea ? fmt::format("{}栋大堂", 1 + rng() % 40) : "", kTypes[rng() % 6],
           fmt::format("第 {} 号报修：{}", i, "现场情况描述"), rng() % 10 == 0 ? "紧急" : "普通",
           fmt::format("139{:08}", rng() % 100000000), status, dispatched ? "李师傅" : "",
           dispatched ? later : "", std::string(status) == "已完成" ? "已修复" : "",
           std::string(status) == "已完成" ? later : "",
           std::string(status) == "驳回" ? "业主取消报修，无需上门维修" : "", created, later});
      if (!r) return std::unexpected(r.error());
      ++g.orders;
    }
    // Rows may still be waiting in the batch after the last add, so it has to be flushed before
    // the block ends.
    if (auto r = st.flush(); !r) return std::unexpected(r.error());
  }
  {
    BatchInsert st(db,
                   "INSERT INTO visitor(name, phone, house_id, host_name, reason, visit_time, "
                   "leave_time, registrar, created_at)",
                   "(?, ?, ?, ?, ?, ?, ?, '门岗', ?)");
    const int n = size.visitors;
    for (int i = 0; i < n; ++i) {
      // 2024-01-01 onwards: about 1,490,000 minutes to 2026-11-06.
      int64_t at = 1'051'200 + 1'490'000LL * i / n;
      // The last 50 visitors get an empty leave time, which is what the 在场 list selects; the
      // others leave 90 minutes after they came.
      std::string visit = stamp(at);
      auto r = st.add({fmt::format("访客{}", i), fmt::format("138{:08}", rng() % 100000000),
                       int64_t(1 + rng() % houses), "业主", "探亲访友", visit,
                       i >= n - 50 ? "" : stamp(at + 90), visit});
      if (!r) return std::unexpected(r.error());
      ++g.visitors;
    }
    if (auto r = st.flush(); !r) return std::unexpected(r.error());
  }
  {
    BatchInsert st(db,
                   "INSERT INTO notice(title, content, ntype, start_date, end_date, publisher, "
                   "published_at, created_at)",
                   "(?, ?, ?, ?, ?, '物业办', ?, ?)");
    static const char* kTypes[] = {"通知", "停水停电", "缴费提醒", "社区活动", "紧急公告"};
    const int n = size.notices;
    for (int i = 0; i < n; ++i) {
      // The first ten characters of a stamp are its date. Every third notice, starting with the
      // first, ends 43,200 minutes (30 days) after it starts; the others have an empty end date.
      std::string at = stamp(span * i / n);
      auto r =
          st.add({fmt::format("公告 {}", i), std::string(600, 'x'), kTypes[i % 5], at.substr(0, 10),
                  i % 3 ? "" : stamp(span * i / n + 43200).substr(0, 10), at, at});
      if (!r) return std::unexpected(r.error());
      ++g.notices;
    }
    if (auto r = st.flush(); !r) return std::unexpected(r.error());
  }
  // One commit covers the three tables, so the rows appear together, and the load does not pay for
  // a commit per row.
  if (auto r = tx.commit(); !r) return std::unexpected(r.error());
  return g;
}

// The fastest of the runs in milliseconds, since other load on the machine can only add time. With
// no runs the result stays at 1e300.
template <class F>
double best(int runs, F&& f) {
  double out = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    out = std::min(
        out,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return out;
}

// Runs every statement of `text` (separated by ";") to its end.
void plainSql(sql::Db& db, const std::string& text) {
  // The split is at every semicolon, quoted or not, so no literal in the text may hold one.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string one = text.substr(start, end - start);
    // When no semicolon is left, end is the size of the text, so this steps past it and ends the
    // loop.
    start = end + 1;
    // Skips a piece made of spaces alone, such as what follows a closing semicolon.
    if (one.find_first_not_of(" ") == std::string::npos) continue;
    sql::Stmt st(db, one);
    size_t sink = 0;  // every column read as the store reads it, so both copy the same texts
    (void)sql::forEach(st, [&](auto& s) {
      for (int c = 0; c < s.columns(); ++c) sink += s.text(c).size();
    });
  }
}

void row(const char* name, double ours, double plain) {
  Figure(name, ours, plain);
}

}  // namespace

core::Status GenerateServices(sql::Db& db, const CommunitySize& size) {
  auto houses = sql::scalarInt(db, "SELECT COUNT(*) FROM house");
  if (!houses) return std::unexpected(houses.error());
  // An empty house table counts as one house, which keeps the remainder in grow from dividing by
  // zero.
  auto g = grow(db, std::max<int64_t>(*houses, 1), size);
  if (!g) return std::unexpected(g.error());
  return {};
}

// Returns without a figure when the App has no open store. The orders inserted at the end are not
// removed afterwards.
void WorkOrderBench(app::App& a, sql::Db& raw, int runs) {
  auto store = a.db();
  if (!store) return;
  core::Store& s = **store;

  // Each list twice: through the App as the page calls it (bridge decoding, guard, JSON of the
  // rows), and the store function alone; both against the plain SQL of the same answer.
  auto time = [&](const char* name, const char* op, const std::string& args,
                  const std::function<bool()>& direct, const std::string& plain) {
    // The plain time is taken once and set beside both the App and the store figures, so the two
    // rows share a base.
    double base = best(runs, [&] { plainSql(raw, plain); });
    row(fmt::format("{} (App)", name).c_str(),
        best(runs,
             [&] {
               auto r = a.call(op, args);
               if (!r.ok) std::fprintf(stderr, "%s: %s\n", op, r.error.c_str());
             }),
        base);
    row(fmt::format("{} (store)", name).c_str(), best(runs, [&] { (void)direct(); }), base);
  };

  // Building 3, unit 2, room 501 reads 3栋2单元501, and without a unit 3栋501. When the left join
  // finds no house the whole text is null, because joining a null with || gives null.
  const std::string room =
      "(h.building_no || '栋' || CASE WHEN h.unit_no <> '' THEN h.unit_no || '单元' ELSE '' END "
      "|| h.room_no)";
  // Picks one name per house: a 主业主 before the others, then the lowest id, and an empty text when
  // the house has no owner.
  const std::string owner =
      "COALESCE((SELECT o.name FROM owner o WHERE o.house_id = h.id ORDER BY CASE WHEN "
      "o.relation = '主业主' THEN 0 ELSE 1 END, o.id LIMIT 1), '')";
  // Ends in a space so that a WHERE clause can follow directly. A null room falls back to the
  // order's own location.
  const std::string orderRows = "SELECT w.*, COALESCE(" + room + ", w.location), " + owner +
                                " FROM workorder w LEFT JOIN house h ON h.id = w.house_id ";
  // Page 1 of the "全部" tab: the four counts, and the newest ten of the first rank, which
  // holds more than ten orders here, read through the status index.
  time(
      "ListWorkOrders page 1", "ListWorkOrders", R"([{"page":1,"size":10}])",
      [&] { return core::ListWorkOrders(s, {.page = 1, .size = 10}).has_value(); },
      "SELECT status, COUNT(*) FROM workorder GROUP BY status; " + orderRows +
          "WHERE w.status = '待派单' ORDER BY w.id DESC LIMIT 10");
  // The counts still cover every status, since the tabs show them whichever is chosen; the filter
  // applies to the rows alone.
  time(
      "ListWorkOrders 已完成 tab", "ListWorkOrders", R"([{"page":1,"size":10,"status":"已完成"}])",
      [&] {
        return core::ListWorkOrders(s, {.page = 1, .size = 10, .status = "已完成"}).has_value();
      },
      "SELECT status, COUNT(*) FROM workorder GROUP BY status; " + orderRows +
          "WHERE w.status = '已完成' ORDER BY w.id DESC LIMIT 10");
  // The leading % rules out an ordinary index search, so the orders are scanned. The last
  // condition reads the house, which is why the count needs the join as well. The keyword finds
  // order numbers such as WX-2026-0100 to WX-2026-0199.
  const std::string kw =
      "WHERE w.order_no LIKE '%2026-01%' OR w.location LIKE '%2026-01%' OR w.content LIKE "
      "'%2026-01%' OR (h.building_no || h.unit_no || h.room_no) LIKE '%2026-01%' ";
  time(
      "ListWorkOrders keyword", "ListWorkOrders", R"([{"page":1,"size":10,"keyword":"2026-01"}])",
      [&] {
        return core::ListWorkOrders(s, {.page = 1, .size = 10, .keyword = "2026-01"}).has_value();
      },
      "SELECT w.status, COUNT(*) FROM workorder w LEFT JOIN house h ON h.id = w.house_id " + kw +
          "GROUP BY w.status; " + orderRows + kw +
          "ORDER BY CASE w.status WHEN '待派单' THEN 0 WHEN '维修中' THEN 1 WHEN '驳回' THEN 2 "
          "ELSE 3 END, w.id DESC LIMIT 10");
  // The stamps are fixed-width text with the year first, so comparing them as text compares them
  // in time, and both ends of the month are included.
  const std::string month =
      " WHERE v.visit_time >= '2026-10-01 00:00:00' AND v.visit_time <= '2026-10-31 23:59:59'";
  time(
      "ListVisitors page 1, one month", "ListVisitors",
      R"([{"page":1,"size":10,"from":"2026-10-01","to":"2026-10-31"}])",
      [&] {
        return core::ListVisitors(s,
                                  {.page = 1, .size = 10, .from = "2026-10-01", .to = "2026-10-31"})
            .has_value();
      },
      "SELECT COUNT(*) FROM visitor v" + month + "; SELECT v.*, " + room +
          " FROM visitor v LEFT JOIN house h ON h.id = v.house_id" + month +
          " ORDER BY v.id DESC LIMIT 10");
  // Has no space at its end, so whatever is appended must start with one.
  const std::string visitorRows =
      "SELECT v.*, " + room + " FROM visitor v LEFT JOIN house h ON h.id = v.house_id";
  time(
      "ListVisitors page 1", "ListVisitors", R"([{"page":1,"size":10}])",
      [&] { return core::ListVisitors(s, {.page = 1, .size = 10}).has_value(); },
      "SELECT COUNT(*) FROM visitor; " + visitorRows + " ORDER BY v.id DESC LIMIT 10");
  time(
      "ListVisitors 在场", "ListVisitors", R"([{"page":1,"size":10,"status":"在场"}])",
      [&] { return core::ListVisitors(s, {.page = 1, .size = 10, .status = "在场"}).has_value(); },
      "SELECT COUNT(*) FROM visitor v WHERE v.leave_time = ''; " + visitorRows +
          " WHERE v.leave_time = '' ORDER BY v.id DESC LIMIT 10");
  time(
      "ListNotices page 1", "ListNotices", R"([{"page":1,"size":10}])",
      [&] { return core::ListNotices(s, {.page = 1, .size = 10}).has_value(); },
      "SELECT COUNT(*) FROM notice; SELECT * FROM notice ORDER BY id DESC LIMIT 10");

  // A registration: the number of the year (count and probe) and the insert in one
  // transaction, against the plain insert of a row whose number is already known, and against
  // the plain statement that numbers and inserts at once. They take turns, so the machine's
  // fsync weather falls on all alike.
  const std::string columns =
      "INSERT INTO workorder(order_no, house_id, location, wtype, content, urgent, phone, images, "
      "status, created_at, updated_at) ";
  // Ten values for the columns after order_no; each statement below puts its own number in front
  // of them.
  const std::string values =
      "7, '', '水电故障', '厨房水管漏水', '普通', '', '[]', '待派单', '2026-11-06 08:30:15', "
      "'2026-11-06 08:30:15'";
  // The year's next number, four digits: SQLite's printf, PostgreSQL's lpad.
  const std::string numberText = raw.engine() == sql::Engine::SQLite
                                     ? "printf('WX-2026-%04d', COUNT(*) + 1)"
                                     : "'WX-2026-' || lpad((COUNT(*) + 1)::text, 4, '0')";
  // Gives each plain insert a number of its own. The WX-BENCH- prefix lies outside the 2026 range,
  // so these rows do not raise the count that the numbered insert takes.
  int seq = 0;
  double ours = 1e300, plain = 1e300, numbered = 1e300;
  // At least ten rounds, each adding an order by each of the three ways, with the fastest of each
  // kept.
  for (int i = 0; i < std::max(runs, 10); ++i) {
    ours = std::min(ours, best(1, [&] {
                      auto r = core::SaveWorkOrder(
                          s, {.houseId = 7, .wtype = "水电故障", .content = "厨房水管漏水"});
                      if (!r)
                        std::fprintf(stderr, "SaveWorkOrder: %s\n", r.error().message.c_str());
                    }));
    plain = std::min(plain, best(1, [&] {
                       sql::Stmt st(raw, columns + "VALUES (?, " + values + ")");
                       (void)st.bind({fmt::format("WX-BENCH-{}", ++seq)}).run();
                     }));
    // An aggregate without GROUP BY yields exactly one row, even when no order matches, so one
    // order is inserted: a count of 41 gives WX-2026-0042. In ASCII the full stop comes right
    // after the hyphen, so the range holds the numbers that begin with WX-2026- and can be read
    // from an index on order_no.
    numbered = std::min(
        numbered, best(1, [&] {
          sql::Stmt st(raw, columns + "SELECT " + numberText + ", " + values +
                                " FROM workorder WHERE order_no >= 'WX-2026-' AND order_no < "
                                "'WX-2026.'");
          (void)st.run();
        }));
  }
  // Both rows show the same SaveWorkOrder time; the second base includes finding the number, so it
  // is the closer match to the work done.
  row("SaveWorkOrder vs plain insert", ours, plain);
  row("SaveWorkOrder vs plain numbered insert", ours, numbered);
}

}  // namespace bench
