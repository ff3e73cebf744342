// The ledger page in the browser: a bookkeeper's day (entries of both kinds, the summary
// strip, filters, an edit and a delete) checked against the database, and the export read
// back against the filtered list.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dbRows as sql, readWorkbook } from "./lib.mjs";
import {
  adminOn,
  eventually,
  field,
  filter,
  modal as dialog,
  serveSuite,
  toast,
  toastBox,
} from "./ui.mjs";

const rows = (page) => page.locator('[data-table="ledger"] > tbody > tr');
const row = (page, text) => rows(page).filter({ hasText: text });
const strip = (page) =>
  page
    .locator('[data-summary="ledger"] .summary-value')
    .allInnerTexts()
    .then((t) => t.map((s) => s.replace(/\s+/g, "")));

async function addEntry(
  page,
  { date, kind, category, amount, counterpart = "", remark = "" },
) {
  await page.getByRole("button", { name: "新增收支" }).click();
  await field(page, "date").fill(date);
  await field(page, "kind").selectOption(kind);
  await field(page, "category").selectOption(category);
  await field(page, "amount").fill(amount);
  if (counterpart) await field(page, "counterpart").fill(counterpart);
  if (remark) await field(page, "remark").fill(remark);
  await dialog(page).getByRole("button", { name: "保存" }).click();
  await toast(page, "收支记录已新增");
  await dialog(page).waitFor({ state: "detached" });
}

describe("ledger page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-ledger-",
    enter: adminOn("收支台账"),
  });

  test("a bookkeeper's day", async () => {
    const { page, dataDir } = suite;
    await page.getByText("暂无收支记录").waitFor();
    await addEntry(page, {
      date: "2026-11-03",
      kind: "收入",
      category: "广告位收入",
      amount: "12345",
      counterpart: "某传媒公司",
      remark: "电梯广告",
    });
    await addEntry(page, {
      date: "2026-11-05",
      kind: "支出",
      category: "维修材料",
      amount: "123.4",
      counterpart: "五金店",
    });
    await addEntry(page, {
      date: "2026-10-28",
      kind: "支出",
      category: "人员工资",
      amount: "8000",
    });
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT date, kind, category, amount_cents, handler, attachment FROM ledger ORDER BY id",
      ),
      [
        ["2026-11-03", "收入", "广告位收入", 1234500, "张经理", ""],
        ["2026-11-05", "支出", "维修材料", 12340, "张经理", ""],
        ["2026-10-28", "支出", "人员工资", 800000, "张经理", ""],
      ],
    );
    await eventually(
      () => strip(page),
      ["¥12,345.00", "¥8,123.40", "¥4,221.60", "3条"],
    );
    assert.deepEqual(
      await rows(page).locator("td:first-child").allInnerTexts(),
      ["2026-11-05", "2026-11-03", "2026-10-28"],
    );
    assert.equal(
      await row(page, "维修材料").locator("td.amount").innerText(),
      "-¥123.40",
    );

    // Filters: expenses of November, then a keyword on the counterpart.
    await filter(page, "kind").selectOption("支出");
    await filter(page, "from").fill("2026-11-01");
    await filter(page, "to").fill("2026-11-30");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(
      () => strip(page),
      ["¥0.00", "¥123.40", "¥-123.40", "1条"],
    );
    await page.getByRole("button", { name: "重置" }).click();
    await filter(page, "keyword").fill("传媒");
    await filter(page, "keyword").press("Enter");
    await eventually(() => rows(page).count(), 1);
    await page.getByRole("button", { name: "重置" }).click();
    await eventually(() => rows(page).count(), 3);

    // An edit: the wages become office costs of a different amount.
    await row(page, "人员工资").getByRole("button", { name: "编辑" }).click();
    assert.equal(await field(page, "amount").inputValue(), "8000.00");
    await field(page, "category").selectOption("办公费用");
    await field(page, "amount").fill("800");
    await dialog(page).getByRole("button", { name: "保存" }).click();
    await toast(page, "收支记录已更新");
    await eventually(
      () => strip(page),
      ["¥12,345.00", "¥923.40", "¥11,421.60", "3条"],
    );

    // A delete, after the confirmation.
    await row(page, "维修材料").getByRole("button", { name: "删除" }).click();
    await page
      .getByText("确定删除 2026-11-05 的「维修材料」记录吗？")
      .waitFor();
    await page.locator(".modal").getByRole("button", { name: "删除" }).click();
    await toast(page, "收支记录已删除");
    await eventually(
      () => strip(page),
      ["¥12,345.00", "¥800.00", "¥11,545.00", "2条"],
    );
    assert.deepEqual(
      sql(dataDir, "SELECT category, amount_cents FROM ledger ORDER BY id"),
      [
        ["广告位收入", 1234500],
        ["办公费用", 80000],
      ],
    );
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT action, target, remark FROM op_log WHERE action LIKE '%收%' OR action LIKE '%支%' ORDER BY id",
      ),
      [
        ["新增收入", "广告位收入", "12345.00 元"],
        ["新增支出", "维修材料", "123.40 元"],
        ["新增支出", "人员工资", "8000.00 元"],
        ["修改支出", "办公费用", "800.00 元"],
        ["删除收支记录", `记录 ID 2`, ""],
      ],
    );
  });

  test("the export holds every entry of the filter in the list order", async () => {
    const { page } = suite;
    await filter(page, "kind").selectOption("收入");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(() => rows(page).count(), 1);
    await page.getByRole("button", { name: "导出 Excel" }).click();
    await toast(page, "收支台账");
    const file = (await toastBox(page, "收支台账").innerText())
      .trim()
      .replace("已导出到 ", "");
    assert.deepEqual(readWorkbook(file), [
      ["日期", "类型", "分类", "金额(元)", "往来单位/人", "经办人", "备注"],
      [
        "2026-11-03",
        "收入",
        "广告位收入",
        12345,
        "某传媒公司",
        "张经理",
        "电梯广告",
      ],
    ]);
  });
});
