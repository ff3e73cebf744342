// Every list as the office walks it: each page opens at its top, a count or total shows only
// once its list answered, 20 rows a page, and a page-number box that jumps.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dbRows as sql, ok } from "./lib.mjs";
import {
  eventually,
  listRows,
  openPage,
  serveSuite,
  signIn,
  tab,
} from "./ui.mjs";

const HOUSES = 45;

// 45 houses with an owner each and one unpaid fee each: three pages at 20 a page everywhere.
async function seed(server, dataDir) {
  for (let i = 0; i < HOUSES; i++) {
    const building = String(1 + Math.floor(i / 20));
    await ok(server, "SaveHouse", {
      buildingNo: building,
      unitNo: "1",
      roomNo: String(101 + (i % 20)),
      area: 90,
      status: "已入住",
    });
    const [[id]] = sql(dataDir, "SELECT max(id) FROM house");
    await ok(server, "SaveOwner", {
      houseId: id,
      name: `业主${i + 1}`,
      phone: `138${String(10000000 + i)}`,
      relation: "主业主",
    });
  }
  const [[itemId]] = sql(dataDir, "SELECT min(id) FROM fee_item");
  await ok(server, "GenerateReceivables", { itemId, period: "2026-11" });
}

const main = (page) => page.getByRole("main");
const pagerTotal = (page) =>
  page.locator(".list-card:visible .pager-total").innerText();
const activePage = (page) =>
  page.locator(".list-card:visible .pager-num.active").innerText();
const visibleRows = (page) => listRows(page).locator("visible=true").count();

// Holds the answers of the named operations until `release()`.
async function holdCalls(page, ops) {
  let release;
  const gate = new Promise((r) => (release = r));
  await page.route("**/api/call", async (route) => {
    if (ops.includes(route.request().postDataJSON()?.op)) await gate;
    await route.continue();
  });
  return () => release();
}

describe("lists", () => {
  const suite = serveSuite({ prefix: "hollenby-e2e-lists-", seed });

  test("every page opens at the top, not where the page before was left", async () => {
    const { page } = suite;
    await signIn(page, "admin", "secret123");
    await openPage(page, "物业费收缴");
    await eventually(() => visibleRows(page), 20);
    const scroller = main(page);
    const top = () => scroller.evaluate((el) => el.scrollTop);
    for (const next of ["房屋业主档案", "物业费收缴", "首页看板", "访客登记"]) {
      await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight));
      assert.ok((await top()) > 100, `scrolled down before ${next}`);
      await openPage(page, next);
      assert.equal(await top(), 0, `${next} opens at the top`);
      assert.ok(
        await page.getByRole("heading", { name: next }).isVisible(),
        `${next}: its title on screen`,
      );
    }
  });

  test("no tab count, pager total or dashboard figure reads 0 before its answer", async () => {
    const { page } = suite;
    const release = await holdCalls(page, [
      "GetDashboard",
      "GetCollectionTrend",
      "ListFeeRecords",
      "ListArrearsPage",
    ]);
    await signIn(page, "admin", "secret123");
    await page.getByRole("heading", { name: "首页看板" }).waitFor();
    const stats = page.locator(".stat-value");
    await stats.first().locator(".skeleton").waitFor();
    assert.deepEqual(
      (await stats.allInnerTexts()).filter((t) => t.trim() !== ""),
      [],
    );
    const chart = page.locator(".dash-card", { hasText: "近12个月收缴趋势" });
    await chart.getByRole("status").getByText("正在加载…").waitFor();
    assert.equal(
      await page.locator('[data-card="arrears"]').getByText("暂无欠费").count(),
      0,
    );

    await openPage(page, "物业费收缴");
    await page.locator(".list-card:visible .pager-total .skeleton").waitFor();
    assert.equal(await pagerTotal(page), "");
    assert.equal(await page.locator(".tab-count").count(), 0);
    // Nor the foot's figures ("共 0 条记录", ¥0.00).
    assert.equal(
      (
        await page.locator(".list-card:visible .list-foot-info").innerText()
      ).trim(),
      "",
    );

    release();
    await eventually(() => pagerTotal(page), `共 ${HOUSES} 条`);
    // The arrears tab counts its households while the ledger is the tab shown.
    await eventually(
      () => tab(page, "欠费催缴").locator(".tab-count").innerText(),
      String(HOUSES),
    );
    assert.equal(
      await tab(page, "收费台账").getAttribute("aria-selected"),
      "true",
    );
    await openPage(page, "首页看板");
    await chart.locator("svg").waitFor();
    assert.equal(
      (
        await page
          .locator(".stat-card", { hasText: "欠费户数" })
          .locator(".stat-value")
          .innerText()
      ).replace(/\s+/g, ""),
      `${HOUSES}户`,
    );
  });

  test("every list pages 20 rows at a time and jumps to a typed page", async () => {
    const { page } = suite;
    await signIn(page, "admin", "secret123");
    const lists = [
      ["房屋业主档案", null],
      ["房屋业主档案", "业主档案"],
      ["物业费收缴", null],
      ["物业费收缴", "欠费催缴"],
    ];
    for (const [label, tabName] of lists) {
      const name = tabName ?? label;
      await openPage(page, label);
      if (tabName) await tab(page, tabName).click();
      await eventually(() => pagerTotal(page), `共 ${HOUSES} 条`, name);
      assert.equal(await visibleRows(page), 20, `${name}: 20 rows a page`);
      const box = page.locator(".list-card:visible").getByLabel("跳至页码");
      await box.fill("3");
      await box.press("Enter");
      await eventually(() => activePage(page), "3", name);
      await eventually(
        () => visibleRows(page),
        HOUSES - 40,
        `${name}: last page`,
      );
      // Past the last page goes to the last; the box empties once used.
      await box.fill("1");
      await box.press("Enter");
      await eventually(() => activePage(page), "1", name);
      assert.equal(await box.inputValue(), "");
    }
    // The page size stays the user's choice.
    await page
      .locator(".list-card:visible")
      .getByLabel("每页条数")
      .selectOption("10");
    await eventually(() => visibleRows(page), 10);
  });
});
