// The reports page in the browser: the three reports over a range, grouping by fee item, the
// refusal of a start after the end, and each export read back. The fee table's title and
// the exports follow the filter the figures on screen were loaded with.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { ok, readWorkbook, yuan as money } from "./lib.mjs";
import {
  adminOn,
  eventually,
  exportedPath,
  serveSuite,
  toastBox,
} from "./ui.mjs";
import { seedCommunity } from "./report_seed.mjs";

const feeRows = (page) =>
  page
    .locator(".list-card .table tbody tr")
    .allInnerTexts()
    .then((t) => t.map((s) => s.split("\t").map((c) => c.trim())));
const firstHeader = (page) =>
  page.locator(".list-card .table th").first().innerText();

async function exported(page) {
  await page.getByRole("button", { name: "导出当前报表" }).click();
  const file = await exportedPath(page, "已导出到");
  await toastBox(page, "已导出到").waitFor({ state: "detached" });
  return readWorkbook(file);
}

describe("reports page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-reports-",
    seed: seedCommunity,
    enter: adminOn("统计报表"),
  });

  test("a range grouped by item, then a reversed range that is refused", async () => {
    const { page, server } = suite;
    const { today } = suite.seeded;
    const from = `${today.slice(0, 8)}01`;
    const byBuilding = await ok(
      server,
      "GetFeeReport",
      from,
      today,
      "",
      "building",
    );
    const asRows = (report) =>
      report.rows.map((r) => [
        r.group,
        String(r.households),
        money(r.receivableCents),
        money(r.receivedCents),
        money(r.arrearsCents),
        `${r.rate}%`,
      ]);
    await eventually(() => feeRows(page), asRows(byBuilding));
    assert.equal(await firstHeader(page), "楼栋");

    await page.getByLabel("收缴率分组").selectOption("item");
    assert.equal(
      await firstHeader(page),
      "楼栋",
      "the title follows the loaded figures, not the choice",
    );
    await page.getByRole("button", { name: "生成报表" }).click();
    const byItem = await ok(server, "GetFeeReport", from, today, "", "item");
    await eventually(() => feeRows(page), asRows(byItem));
    assert.equal(await firstHeader(page), "收费项目");

    // Start after end: refused on the page, no call, figures and title kept.
    await page.getByLabel("开始日期").fill(today);
    await page
      .getByLabel("结束日期")
      .fill(from === today ? "2000-01-01" : from);
    await page.getByLabel("收缴率分组").selectOption("building");
    await page.getByRole("button", { name: "生成报表" }).click();
    await toastBox(page, "开始日期不能晚于结束日期").waitFor();
    assert.deepEqual(await feeRows(page), asRows(byItem));
    assert.equal(await firstHeader(page), "收费项目");

    // The export writes what is shown: grouped by item over the loaded range, with its total.
    const sheet = await exported(page);
    assert.deepEqual(sheet[0], [
      "收费项目",
      "涉及户数",
      "应收金额(元)",
      "实收金额(元)",
      "欠费金额(元)",
      "收缴率(%)",
    ]);
    const cells = (r) => [
      r.group,
      r.households,
      r.receivableCents / 100,
      r.receivedCents / 100,
      r.arrearsCents / 100,
      r.rate,
    ];
    assert.deepEqual(sheet.slice(1), [
      ...byItem.rows.map(cells),
      cells(byItem.total),
    ]);
    assert.equal(sheet.at(-1)[0], "合计");

    await page.getByRole("button", { name: "重置" }).click();
    await eventually(() => feeRows(page), asRows(byBuilding));
    assert.equal(await page.getByLabel("收缴率分组").inputValue(), "building");
  });

  test("work-order and ledger tabs and their exports", async () => {
    const { page, server } = suite;
    const { today } = suite.seeded;
    const from = `${today.slice(0, 8)}01`;
    await page.getByRole("tab", { name: "工单统计" }).click();
    const card = (label) =>
      page
        .locator(".stat-card", { hasText: label })
        .locator(".stat-value")
        .innerText()
        .then((t) => t.replace(/\s+/g, ""));
    await eventually(() => card("工单总数"), "6单");
    assert.equal(await card("待派单 / 维修中"), "2/1单");
    assert.equal(await card("平均处理时长"), "3.2小时");
    const statusBars = await page
      .locator('[data-card="status"] .bar-row')
      .allInnerTexts();
    assert.deepEqual(
      statusBars.map((t) => t.replace(/\s+/g, "")),
      [
        "待派单2单·33.3%",
        "维修中1单·16.7%",
        "已完成2单·33.3%",
        "驳回1单·16.7%",
      ],
    );

    const wo = await exported(page);
    assert.deepEqual(wo.slice(0, 11), [
      ["统计项", "数值"],
      ["统计区间", `${from} 至 ${today}`],
      ["工单总数", 6],
      ["待派单", 2],
      ["维修中", 1],
      ["已完成", 2],
      ["已驳回", 1],
      ["完工率(%)", 33.3],
      ["平均处理时长(小时)", 3.2],
      [null, null],
      ["报修类型", "数量"],
    ]);
    assert.deepEqual(wo[11], ["水电故障", 2]);

    await page.getByRole("tab", { name: "收支汇总" }).click();
    const strip = await page.locator(".summary-value").allInnerTexts();
    assert.deepEqual(strip, ["¥6,000.00", "¥500.00", "¥5,500.00"]);
    const ledger = await exported(page);
    const month = today.slice(0, 7);
    assert.deepEqual(ledger, [
      ["月份", "收入(元)", "支出(元)", "结余(元)"],
      [month, 6000, 500, 5500],
      ["合计", 6000, 500, 5500],
    ]);
    const log = await ok(server, "ListLogs", { action: "导出报表" });
    assert.deepEqual(log.list.map((l) => [l.target, l.remark]).slice(0, 2), [
      ["收支汇总报表", `${from} 至 ${today}`],
      ["工单统计报表", `${from} 至 ${today}`],
    ]);
  });
});
