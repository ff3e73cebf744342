// The dashboard in the browser after a cashier's and a repair day: the figures and both
// lists against the database, the trend chart, and the shortcuts into the fees page's
// arrears tab and the work-order page.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { amount as money, dbRows as sql, ok } from "./lib.mjs";
import { currentNavItem, eventually, nav, serveSuite, signIn } from "./ui.mjs";
import { seedCommunity } from "./report_seed.mjs";

const statValue = (page, label) =>
  page
    .locator(".stat-card", { hasText: label })
    .locator(".stat-value")
    .innerText()
    .then((t) => t.replace(/\s+/g, ""));
const lines = (page, card) =>
  page
    .locator(`[data-card="${card}"] .dash-line`)
    .allInnerTexts()
    .then((t) => t.map((s) => s.replace(/\s+/g, " ").trim()));

describe("dashboard page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-dashboard-",
    async seed(server, dataDir) {
      const seeded = await seedCommunity(server, dataDir);
      await ok(server, "CreateUser", {
        username: "viewer",
        name: "只看首页",
        role: "普通员工",
        password: "secret123",
        perms: "dashboard",
      });
      return seeded;
    },
  });

  test("figures and lists match the database", async () => {
    const { page, server, dataDir } = suite;
    await signIn(page, "admin", "secret123");
    await page.getByRole("heading", { name: "首页看板" }).waitFor();
    const one = (q, ...p) => sql(dataDir, q, ...p)[0][0];
    const { today, month } = suite.seeded;
    const households = one(
      "SELECT COUNT(*) FROM house WHERE status IN ('已入住', '出租')",
    );
    const owing = one(
      "SELECT COUNT(DISTINCT house_id) FROM fee_record WHERE receivable_cents > received_cents",
    );
    const todayOrders = one(
      "SELECT COUNT(*) FROM workorder WHERE substr(created_at, 1, 10) = ?",
      today,
    );
    const open = one(
      "SELECT COUNT(*) FROM workorder WHERE status IN ('待派单', '维修中')",
    );
    const year = month.slice(0, 4);
    const quarter = `${year}Q${Math.floor((Number(month.slice(5)) - 1) / 3) + 1}`;
    const receivable = one(
      "SELECT SUM(receivable_cents) FROM fee_record WHERE period IN (?, ?, ?)",
      month,
      quarter,
      year,
    );
    const received = one(
      "SELECT SUM(received_cents) FROM fee_record WHERE pay_date BETWEEN ? AND ?",
      `${month}-01`,
      `${month}-31`,
    );
    await eventually(() => statValue(page, "欠费户数"), `${owing}户`);
    assert.equal(await statValue(page, "总户数"), `${households}户`);
    assert.equal(await statValue(page, "今日新增报修工单"), `${todayOrders}单`);
    assert.equal(await statValue(page, "待处理工单"), `${open}单`);
    assert.equal(
      await statValue(page, "本月物业费应收"),
      `¥${money(receivable)}`,
    );
    assert.equal(await statValue(page, "本月实收金额"), `¥${money(received)}`);
    const rate = Math.round((received / receivable) * 1000) / 10;
    const rateText = page
      .locator(".stat-card", { hasText: "本月实收金额" })
      .locator(".stat-sub");
    assert.equal(
      (await rateText.innerText()).replace(/\s+/g, ""),
      `收缴率${rate}%`,
    );
    assert.equal(
      await rateText.locator("span").getAttribute("class"),
      rate >= 80 ? "text-green" : "text-red",
    );

    // The five biggest debtors are the head of the arrears list, in its order, ranked 1 to 5.
    const arrears = (await ok(server, "ListArrears", {})).slice(0, 5);
    const pill = (days) => (days > 0 ? `逾期 ${days} 天` : "未到期");
    assert.deepEqual(
      await lines(page, "arrears"),
      arrears.map(
        (a, i) =>
          `${i + 1} ${a.roomText} · ${a.ownerName || "未登记业主"} 欠费金额 ¥${money(a.arrearsCents)} ${pill(a.maxDays)}`,
      ),
    );
    // The open orders, oldest first; a public-area order shows its location.
    const orders = sql(
      dataDir,
      "SELECT w.order_no, CASE WHEN w.house_id > 0 THEN h.building_no || '栋' || CASE WHEN h.unit_no <> '' THEN h.unit_no || '单元' ELSE '' END || h.room_no ELSE w.location END, w.content, w.status FROM workorder w LEFT JOIN house h ON h.id = w.house_id WHERE w.status IN ('待派单', '维修中') ORDER BY w.id LIMIT 5",
    );
    assert.deepEqual(
      await lines(page, "workorders"),
      orders.map(
        ([no, room, content, status]) => `${no} · ${room} ${content} ${status}`,
      ),
    );
    assert.ok(orders.some(([, room]) => room === "3栋大堂"));

    // The trend's last bar is this month; its tooltip reads yuan.
    const chart = page.getByRole("img", { name: "近12个月收缴趋势" });
    await chart.locator("svg").waitFor();
    const box = await chart.boundingBox();
    await page.mouse.move(box.x + box.width - 30, box.y + box.height / 2);
    await eventually(
      async () =>
        (await page.locator("body").innerText()).includes(
          `¥${money(received)}`,
        ),
      true,
      "tooltip in yuan",
    );
  });

  test("shortcuts open the arrears tab and the work-order page", async () => {
    const { page } = suite;
    await signIn(page, "admin", "secret123");
    await page.getByRole("heading", { name: "首页看板" }).waitFor();
    await page
      .getByRole("main")
      .getByRole("button", { name: "物业费收缴" })
      .click();
    await page.getByRole("heading", { name: "物业费收缴" }).waitFor();
    await eventually(
      () =>
        page
          .getByRole("tab", { name: /欠费催缴/ })
          .getAttribute("aria-selected"),
      "true",
    );
    await page.locator('[data-table="arrears"]').waitFor();

    await nav(page).getByRole("button", { name: "首页看板" }).click();
    await page
      .locator('[data-card="arrears"]')
      .getByRole("button", { name: "查看全部" })
      .click();
    await eventually(
      () =>
        page
          .getByRole("tab", { name: /欠费催缴/ })
          .getAttribute("aria-selected"),
      "true",
    );

    await nav(page).getByRole("button", { name: "首页看板" }).click();
    await page
      .locator('[data-card="workorders"]')
      .getByRole("button", { name: "查看全部" })
      .click();
    await eventually(() => currentNavItem(page), "报修工单");
  });

  test("a user who may not open the fees page stays where he is", async () => {
    const { page, dataDir } = suite;
    await signIn(page, "viewer", "secret123");
    await page.getByRole("heading", { name: "首页看板" }).waitFor();
    await eventually(
      () => statValue(page, "总户数"),
      `${sql(dataDir, "SELECT COUNT(*) FROM house WHERE status IN ('已入住', '出租')")[0][0]}户`,
    );
    await page
      .getByRole("main")
      .getByRole("button", { name: "物业费收缴" })
      .click();
    await page
      .locator('[data-card="workorders"]')
      .getByRole("button", { name: "查看全部" })
      .click();
    assert.equal(await currentNavItem(page), "首页看板");
    await page.getByRole("heading", { name: "首页看板" }).waitFor();
  });
});
