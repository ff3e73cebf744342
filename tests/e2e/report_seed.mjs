// A small community for the dashboard and reports suites: houses with owners, fee records
// through the fee operations (a cashier's day), and work orders and ledger entries written
// straight into the database (a repair day and the books), dated around today.
import { dateText, dbRows as sql, ok } from "./lib.mjs";

export const monthText = (d) => dateText(d).slice(0, 7);

/** Seeds the community as the signed-in administrator of `server`. */
export async function seedCommunity(server, dataDir, now = new Date()) {
  const today = dateText(now);
  const month = monthText(now);
  const lastMonth = monthText(
    new Date(now.getFullYear(), now.getMonth() - 1, 1),
  );
  const houses = [];
  const rooms = [
    ["1", "1", "101", "王建国", "已入住"],
    ["1", "1", "102", "李秀英", "出租"],
    ["2", "1", "201", "张伟", "已入住"],
    ["10", "2", "1801", "", "空置"],
    ["3", "", "301", "陈静", "已入住"],
    ["3", "", "302", "刘洋", "已入住"],
    ["3", "", "303", "赵磊", "已入住"],
  ];
  for (const [buildingNo, unitNo, roomNo, owner, status] of rooms) {
    await ok(server, "SaveHouse", {
      buildingNo,
      unitNo,
      roomNo,
      area: 88.5,
      status,
    });
    const [[id]] = sql(
      dataDir,
      "SELECT id FROM house WHERE building_no = ? AND unit_no = ? AND room_no = ?",
      buildingNo,
      unitNo,
      roomNo,
    );
    if (owner)
      await ok(server, "SaveOwner", {
        houseId: id,
        name: owner,
        phone: "13800000000",
        relation: "主业主",
      });
    houses.push(id);
  }
  // A cashier's day: this month's fees, some paid today, some partly, some not; last
  // month's still open for two houses.
  const fee = (houseId, itemId, period, receivableCents, receivedCents = 0) =>
    ok(server, "SaveFeeRecord", {
      houseId,
      itemId,
      period,
      receivableCents,
      receivedCents,
      payMethod: receivedCents > 0 ? "微信" : "",
      payDate: receivedCents > 0 ? today : "",
    });
  await fee(houses[0], 1, month, 26550, 26550);
  await fee(houses[1], 1, month, 26550, 10000);
  await fee(houses[2], 1, month, 26550);
  await fee(houses[3], 1, month, 26550);
  await fee(houses[4], 1, month, 26550, 26550);
  await fee(houses[5], 1, month, 26550);
  await fee(houses[6], 1, month, 30000);
  await fee(houses[2], 1, lastMonth, 26550);
  await fee(houses[6], 1, lastMonth, 26550, 6550);
  await fee(houses[0], 2, month, 3000, 3000);
  // A repair day: open and closed orders, one for a public area.
  const order = (
    no,
    houseId,
    location,
    wtype,
    status,
    createdAt,
    finishTime = "",
  ) =>
    sql(
      dataDir,
      "INSERT INTO workorder(order_no, house_id, location, wtype, content, status, finish_time, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      no,
      houseId,
      location,
      wtype,
      `${wtype}，请尽快上门处理，业主下午在家`,
      status,
      finishTime,
      createdAt,
      createdAt,
    );
  order(
    "WX-0001",
    houses[0],
    "",
    "水电故障",
    "已完成",
    `${today} 08:00:00`,
    `${today} 10:20:00`,
  );
  order("WX-0002", 0, "3栋大堂", "公共设施", "维修中", `${today} 08:30:00`);
  order("WX-0003", houses[2], "", "门窗损坏", "待派单", `${today} 09:00:00`);
  order(
    "WX-0004",
    houses[4],
    "",
    "水电故障",
    "已完成",
    `${today} 09:10:00`,
    `${today} 13:10:00`,
  );
  order("WX-0005", houses[5], "", "电梯故障", "驳回", `${today} 09:20:00`);
  order("WX-0006", houses[6], "", "门禁故障", "待派单", `${today} 09:30:00`);
  // The books.
  const entry = (date, kind, category, cents) =>
    sql(
      dataDir,
      "INSERT INTO ledger(date, kind, category, amount_cents, created_at) VALUES (?, ?, ?, ?, ?)",
      date,
      kind,
      category,
      cents,
      `${today} 09:00:00`,
    );
  entry(today, "收入", "停车费收入", 400000);
  entry(today, "收入", "广告位收入", 200000);
  entry(today, "支出", "维修材料", 50000);
  return { houses, today, month };
}
