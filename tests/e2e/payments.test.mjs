// The cash book in the browser: two payments on one record and one payment of three items of
// a house, each with its own receipt (printed alone, its own lines, amount and number), a void
// with its reason that stays listed, and the cashier's day closed without the voided money.
// Checked against the database.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { dbRows as sql, ok, readWorkbook, yuan } from "./lib.mjs";
import {
  TIMEOUT,
  dialog,
  eventually,
  openPage,
  serveSuite,
  signIn,
  tab,
  toast,
} from "./ui.mjs";
import { assertFits, measureTables } from "./layout.mjs";

// Printed sheets and screenshots are kept for a look: the build folder under CTest.
const shots = path.join(
  process.env.HOLLENBY_SMOKE_OUT || tmpdir(),
  "e2e-shots",
);
mkdirSync(shots, { recursive: true });

const ledgerRow = (page, room, period) =>
  page
    .locator('[data-table="ledger"] > tbody > tr', { hasText: room })
    .filter({ hasText: period });
const payDialog = (page) => dialog(page, "收款");
const sheet = (page) => page.locator("[data-receipt]");

// A PDF's pages and the first page's size in points.
function pdfPages(pdf) {
  const text = pdf.toString("latin1");
  const box = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(text);
  return {
    count: (text.match(/\/Type\s*\/Page[^s]/g) ?? []).length,
    width: Number(box?.[1]),
    height: Number(box?.[2]),
  };
}

// Saves the payment dialog; answers the print offer; resolves the receipt number shown.
async function recordPayment(page, method, { print }) {
  await payDialog(page).locator('[data-field="method"]').selectOption(method);
  await payDialog(page).getByRole("button", { name: "确认收款" }).click();
  const offer = dialog(page, "收款成功");
  await offer.waitFor();
  const receiptNo = /收据号 (\S+)，/.exec(await offer.innerText())[1];
  await offer
    .getByRole("button", { name: print ? "打印收据" : "取消" })
    .click();
  if (print) await sheet(page).getByText(`NO. ${receiptNo}`).waitFor();
  return receiptNo;
}

// What the printer gets of the receipt on screen: one page of `size`, the sheet alone, and the
// sheet's lines and total as printed.
async function printedReceipt(page, name) {
  const pdf = await page.pdf({
    preferCSSPageSize: true,
    printBackground: true,
  });
  writeFileSync(path.join(shots, `${name}.pdf`), pdf);
  const shownWidth = await page
    .locator(".print-area")
    .evaluate((el) => el.getBoundingClientRect().width);
  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => {
    const area = document.querySelector(".print-area");
    const stray = [];
    const walker = document.createTreeWalker(
      document.body,
      NodeFilter.SHOW_TEXT,
    );
    while (walker.nextNode()) {
      const node = walker.currentNode;
      const el = node.parentElement;
      if (!node.textContent.trim() || area.contains(el)) continue;
      const style = getComputedStyle(el);
      if (
        style.visibility === "visible" &&
        style.display !== "none" &&
        el.getBoundingClientRect().width > 0
      )
        stray.push(node.textContent.trim());
    }
    const lines = [
      ...area.querySelectorAll("[data-receipt-lines] tbody tr"),
    ].map((tr) => [...tr.cells].map((c) => c.textContent.trim()));
    const box = area.getBoundingClientRect();
    // Every text colour of the slip, so red shows up.
    const colours = new Set(
      [area, ...area.querySelectorAll("*")].map(
        (el) => getComputedStyle(el).color,
      ),
    );
    return {
      stray,
      lines,
      width: box.width,
      left: box.left,
      right: window.innerWidth - box.right,
      top: box.top,
      colours: [...colours],
    };
  });
  await page.emulateMedia({ media: "screen" });
  return { pages: pdfPages(pdf), shownWidth, ...printed };
}

describe("cash book", () => {
  const ids = {};
  const suite = serveSuite({
    prefix: "hollenby-e2e-payments-",
    async seed(server) {
      await ok(server, "CreateUser", {
        username: "cashier1",
        name: "赵收银",
        role: "收费员",
        password: "secret123",
      });
      const owners = { 101: "张伟", 102: "李娜" };
      for (const [roomNo, area] of [
        ["101", 100],
        ["102", 80],
      ]) {
        await ok(server, "SaveHouse", {
          buildingNo: "1",
          unitNo: "1",
          roomNo,
          area,
          status: "已入住",
        });
      }
      for (const room of await ok(server, "RoomOptions")) {
        const roomNo = room.roomText.slice(-3);
        await ok(server, "SaveOwner", {
          houseId: room.id,
          name: owners[roomNo],
          phone: "1380013800" + roomNo.at(-1),
          relation: "主业主",
          resident: true,
          attachments: "[]",
        });
      }
      for (const [itemId, period] of [
        [1, "2026-10"],
        [1, "2026-11"],
        [3, "2026"],
      ]) {
        await ok(server, "GenerateReceivables", {
          itemId,
          period,
          buildingNo: "1",
        });
      }
    },
    enter: async (page) => {
      await signIn(page, "cashier1", "secret123");
      await openPage(page, "物业费收缴");
    },
  });
  const fee = (room, period) => {
    const [[id, receivable, received]] = sql(
      suite.dataDir,
      "SELECT f.id, f.receivable_cents, f.received_cents FROM fee_record f JOIN house h ON h.id = f.house_id WHERE h.room_no = ? AND f.period = ?",
      room,
      period,
    );
    return { id, receivable, received };
  };

  test("two payments on one record, each with its own receipt", async () => {
    const { page, dataDir } = suite;
    assert.equal(fee("101", "2026-11").receivable, 25000);

    await ledgerRow(page, "1栋1单元101", "2026-11")
      .getByRole("button", { name: "收款" })
      .click();
    const row = payDialog(page).locator('[data-table="pay-lines"] tr', {
      hasText: "2026-11",
    });
    await eventually(
      () => payDialog(page).locator("[data-tick]").count(),
      3,
      "the house owes three items",
    );
    assert.equal(await row.locator("[data-tick]").isChecked(), true);
    assert.equal(
      await payDialog(page).locator("[data-tick]:checked").count(),
      1,
      "only the item clicked is ticked",
    );
    assert.equal(await row.locator("[data-amount]").inputValue(), "250.00");
    // More than it owes is refused in the dialog.
    await row.locator("[data-amount]").fill("250.01");
    await payDialog(page).locator('[data-field="method"]').selectOption("现金");
    await payDialog(page).getByRole("button", { name: "确认收款" }).click();
    await payDialog(page)
      .getByText("本次收款不能超过欠费金额 ¥250.00（物业服务费 2026-11）")
      .waitFor();
    await row.locator("[data-amount]").fill("100");
    assert.equal(
      await payDialog(page).locator("[data-pay-total] strong").innerText(),
      "¥100.00",
    );
    await page.screenshot({ path: path.join(shots, "payments-dialog.png") });
    ids.first = await recordPayment(page, "现金", { print: true });
    assert.deepEqual(
      await sheet(page)
        .locator("[data-receipt-lines] tbody tr")
        .allInnerTexts(),
      ["物业服务费\t2026-11\t¥100.00"],
    );
    assert.equal(
      await sheet(page).locator("[data-receipt-total]").innerText(),
      "¥100.00",
    );
    assert.equal(
      await sheet(page).locator("[data-amount-words]").innerText(),
      "人民币（大写）：壹佰元整",
    );
    // The house still owes the rest of November, October and the year's refuse fee.
    assert.equal(
      await sheet(page).locator("[data-owing]").innerText(),
      `尚欠 ${yuan(25000 + 15000 + 12000)}`,
    );
    const first = await printedReceipt(page, "payments-receipt-1");
    assert.deepEqual(first.stray, [], "only the receipt prints");
    assert.equal(first.pages.count, 1);
    assert.ok(
      Math.abs(first.pages.width - 595.3) < 2 &&
        Math.abs(first.pages.height - 419.5) < 2,
      `A5 landscape, got ${first.pages.width} x ${first.pages.height}`,
    );
    // One slip as wide as the preview, centred at the top of the sheet, in black.
    assert.equal(first.width, first.shownWidth);
    assert.ok(
      Math.abs(first.left - first.right) <= 1,
      `centred: ${first.left}, ${first.right}`,
    );
    assert.equal(first.top, 0);
    assert.deepEqual(first.colours, ["rgb(0, 0, 0)"]);
    await dialog(page, "收据打印")
      .getByRole("button", { name: "关闭" })
      .last()
      .click();
    await ledgerRow(page, "1栋1单元101", "2026-11")
      .getByText("部分缴纳")
      .waitFor();

    // The second payment starts from what is still owed, and never touches the first.
    await ledgerRow(page, "1栋1单元101", "2026-11")
      .getByRole("button", { name: "收款" })
      .click();
    await eventually(() => row.locator("[data-amount]").inputValue(), "150.00");
    ids.second = await recordPayment(page, "微信", { print: false });
    assert.notEqual(ids.second, ids.first);
    await ledgerRow(page, "1栋1单元101", "2026-11")
      .getByText("已结清")
      .waitFor();
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT p.receipt_no, p.pay_method, l.amount_cents FROM payment p JOIN payment_line l ON l.payment_id = p.id ORDER BY p.id",
      ),
      [
        [ids.first, "现金", 10000],
        [ids.second, "微信", 15000],
      ],
    );
    assert.deepEqual(
      Object.values(fee("101", "2026-11")).slice(1),
      [25000, 25000],
    );

    // The record's payments, each printing its own receipt.
    await ledgerRow(page, "1栋1单元101", "2026-11")
      .getByRole("button", { name: "收据" })
      .click();
    const history = dialog(page, "收款记录").locator(
      '[data-table="fee-payments"] tbody tr',
    );
    await eventually(
      () => history.locator("td:first-child").allInnerTexts(),
      [ids.second, ids.first],
    );
    await history
      .filter({ hasText: ids.first })
      .getByRole("button", { name: "收据" })
      .click();
    await sheet(page).getByText(`NO. ${ids.first}`).waitFor();
    assert.equal(
      await sheet(page).locator("[data-receipt-total]").innerText(),
      "¥100.00",
    );
    assert.match(await sheet(page).innerText(), /收费方式\s*现金/);
    await dialog(page, "收据打印")
      .getByRole("button", { name: "关闭" })
      .last()
      .click();
    await history
      .filter({ hasText: ids.second })
      .getByRole("button", { name: "收据" })
      .click();
    await sheet(page).getByText(`NO. ${ids.second}`).waitFor();
    assert.equal(
      await sheet(page).locator("[data-receipt-total]").innerText(),
      "¥150.00",
    );
    assert.match(await sheet(page).innerText(), /收费方式\s*微信/);
    // Printed above the record's payments, the receipt still prints alone on one page.
    const second = await printedReceipt(page, "payments-receipt-2");
    assert.deepEqual(
      [second.pages.count, second.stray, second.top],
      [1, [], 0],
    );
  });

  test("one payment of three items of a house, one receipt listing them", async () => {
    const { page, dataDir } = suite;
    await tab(page, "欠费催缴").click();
    await page
      .locator('[data-table="arrears"] > tbody > tr[data-house]', {
        hasText: "1栋1单元102",
      })
      .getByRole("button", { name: "整户收款" })
      .click();
    await eventually(
      () => payDialog(page).locator("[data-tick]:checked").count(),
      3,
    );
    const owed =
      fee("102", "2026-10").receivable +
      fee("102", "2026-11").receivable +
      fee("102", "2026").receivable;
    assert.equal(owed, 20000 + 20000 + 12000);
    assert.equal(
      await payDialog(page).locator("[data-pay-total] strong").innerText(),
      yuan(owed),
    );
    ids.house = await recordPayment(page, "支付宝", { print: true });
    // Oldest first by the end of each period, as the house's owing list gives them.
    assert.deepEqual(
      await sheet(page)
        .locator("[data-receipt-lines] tbody tr")
        .allInnerTexts(),
      [
        "物业服务费\t2026-10\t¥200.00",
        "物业服务费\t2026-11\t¥200.00",
        "垃圾清运费\t2026\t¥120.00",
      ],
    );
    assert.equal(
      await sheet(page).locator("[data-receipt-total]").innerText(),
      "¥520.00",
    );
    assert.equal(
      await sheet(page).locator("[data-amount-words]").innerText(),
      "人民币（大写）：伍佰贰拾元整",
    );
    assert.equal(
      await sheet(page).locator("[data-owing]").count(),
      0,
      "nothing left owing, no 尚欠 line",
    );
    const printed = await printedReceipt(page, "payments-receipt-house");
    assert.equal(printed.pages.count, 1);
    assert.deepEqual(printed.stray, []);
    assert.equal(printed.lines.length, 3);
    await page.screenshot({
      path: path.join(shots, "payments-receipt-house.png"),
    });
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT COUNT(*), SUM(l.amount_cents) FROM payment p JOIN payment_line l ON l.payment_id = p.id WHERE p.receipt_no = ?",
        ids.house,
      ),
      [[3, 52000]],
    );
  });

  test("a voided payment stays listed as 已作废 with its reason; its record owes again", async () => {
    const { page, dataDir } = suite;
    await tab(page, "收款流水").click();
    const rows = page.locator('[data-table="payments"] > tbody > tr');
    await eventually(
      () => rows.locator("td:first-child").allInnerTexts(),
      [ids.house, ids.second, ids.first],
    );
    await eventually(
      () =>
        page
          .locator('[data-summary="payments"] .summary-value')
          .allInnerTexts()
          .then((t) => t.map((s) => s.replace(/\s+/g, ""))),
      ["3笔", "¥770.00", "0笔¥0.00"],
    );
    await rows
      .filter({ hasText: ids.first })
      .getByRole("button", { name: "作废" })
      .click();
    const prompt = dialog(page, "作废收款");
    await prompt.getByRole("button", { name: "确认作废" }).click();
    await prompt.getByText("请填写作废原因").waitFor();
    await prompt.locator('[data-field="reason"]').fill("金额录错，已重收");
    await prompt.getByRole("button", { name: "确认作废" }).click();
    await toast(page, "收款已作废");
    const voided = rows.filter({ hasText: ids.first });
    await voided.getByText("已作废").waitFor();
    await voided.getByText("作废原因：金额录错，已重收").waitFor();
    assert.equal(await voided.getByRole("button", { name: "作废" }).count(), 0);
    await eventually(
      () =>
        page
          .locator('[data-summary="payments"] .summary-value')
          .allInnerTexts()
          .then((t) => t.map((s) => s.replace(/\s+/g, ""))),
      ["2笔", "¥670.00", "1笔¥100.00"],
    );
    await page.screenshot({ path: path.join(shots, "payments-list.png") });
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT voided, void_reason FROM payment WHERE receipt_no = ?",
        ids.first,
      ),
      [[1, "金额录错，已重收"]],
    );
    assert.equal(fee("101", "2026-11").received, 15000);

    // The export holds the same payments, the voided one with its status and reason.
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const file = (
      await page.locator(".toast", { hasText: "收款流水" }).first().innerText()
    )
      .trim()
      .replace("已导出到 ", "");
    const [head, ...book] = readWorkbook(file);
    const col = (name) => head.indexOf(name);
    assert.deepEqual(
      book
        .map((r) => [r[col("收据号")], r[col("状态")], r[col("作废原因")]])
        .sort(),
      [
        [ids.first, "已作废", "金额录错，已重收"],
        [ids.second, "有效", null],
        [ids.house, "有效", null],
      ].sort(),
    );

    // Its receipt still prints, marked void with the reason.
    await voided.getByRole("button", { name: "收据" }).click();
    await sheet(page)
      .locator("[data-void-stamp]", { hasText: "已作废" })
      .waitFor();
    assert.equal(
      await sheet(page).locator("[data-void-reason]").innerText(),
      "本收据已作废，作废原因：金额录错，已重收",
    );
    await printedReceipt(page, "payments-receipt-voided");
  });

  test("the day closes without the voided money; the day's sheet prints on A4 portrait", async () => {
    const { page, dataDir } = suite;
    await tab(page, "日结").click();
    const strip = () =>
      page
        .locator('[data-summary="day"] .summary-value')
        .allInnerTexts()
        .then((t) => t.map((s) => s.replace(/\s+/g, "")));
    await eventually(strip, [
      "2笔",
      "¥670.00",
      "1笔¥100.00",
      `${ids.first}–${ids.house}`,
    ]);
    const method = (name) =>
      page.locator(`[data-day] [data-method="${name}"] b`).innerText();
    assert.deepEqual(
      [await method("现金"), await method("微信"), await method("支付宝")],
      ["¥0.00", "¥150.00", "¥520.00"],
    );
    assert.equal(
      await page.locator('[data-table="day-payments"] > tbody > tr').count(),
      3,
    );
    await page.screenshot({ path: path.join(shots, "payments-day.png") });

    await page.getByRole("button", { name: "打印日结单" }).click();
    const daySheet = page.locator("[data-day-sheet]");
    assert.equal(
      await daySheet.locator("[data-sheet-total]").innerText(),
      "¥670.00",
    );
    assert.equal(
      await daySheet.locator("[data-sheet-voids]").innerText(),
      "作废：1 笔，¥100.00（不计入合计）",
    );
    assert.equal(
      await daySheet.locator("[data-sheet-list] tbody tr").count(),
      3,
    );
    const pdf = await page.pdf({
      preferCSSPageSize: true,
      printBackground: true,
    });
    writeFileSync(path.join(shots, "payments-day-sheet.pdf"), pdf);
    const pages = pdfPages(pdf);
    assert.ok(
      Math.abs(pages.width - 595.3) < 2 && Math.abs(pages.height - 841.9) < 2,
      `A4 portrait, got ${pages.width} x ${pages.height}`,
    );
    assert.equal(pages.count, 1);
    await dialog(page, "日结单")
      .getByRole("button", { name: "关闭" })
      .last()
      .click();

    await page.getByRole("button", { name: "确认日结" }).click();
    await dialog(page, "确认日结")
      .getByRole("button", { name: "确认日结" })
      .click();
    await toast(page, "日结完成");
    await page.locator("[data-day-status]", { hasText: "已日结" }).waitFor();
    const [[closedAt, count, amount, voidedCents]] = sql(
      dataDir,
      "SELECT closed_at, count, amount_cents, voided_cents FROM day_close",
    );
    assert.deepEqual([count, amount, voidedCents], [2, 67000, 10000]);
    assert.equal(
      await page.locator("[data-closed-at]").innerText(),
      `日结时间：${closedAt.slice(0, 16)}`,
    );
    await page
      .locator('[data-table="day-closes"] > tbody > tr', { hasText: "已日结" })
      .waitFor();

    // The closed day takes no more payments from this cashier.
    await tab(page, "收费台账").click();
    await ledgerRow(page, "1栋1单元101", "2026-10")
      .getByRole("button", { name: "收款" })
      .click();
    await payDialog(page).locator('[data-field="method"]').selectOption("现金");
    await payDialog(page).getByRole("button", { name: "确认收款" }).click();
    await payDialog(page)
      .getByText(/您已完成 \d{4}-\d{2}-\d{2} 的日结，不能再登记该日的收款/)
      .waitFor();
  });
  test("at 1120 x 700 the cash book tables fit their cards, actions on screen", async () => {
    const { browser, server } = suite;
    const context = await browser.newContext({
      viewport: { width: 1120, height: 700 },
      locale: "zh-CN",
    });
    const page = await context.newPage();
    page.setDefaultTimeout(TIMEOUT);
    try {
      await page.goto(server.url);
      await signIn(page, "cashier1", "secret123");
      await openPage(page, "物业费收缴");
      await page.locator('[data-table="ledger"] tbody tr').first().waitFor();
      assertFits(await page.evaluate(measureTables), "ledger");
      await tab(page, "收款流水").click();
      await page.locator('[data-table="payments"] tbody tr').first().waitFor();
      assertFits(await page.evaluate(measureTables), "payments");
      await page.screenshot({
        path: path.join(shots, "payments-list-1120.png"),
      });
      await tab(page, "日结").click();
      await page
        .locator('[data-table="day-closes"] tbody tr')
        .first()
        .waitFor();
      const [day, closes] = await page.evaluate(measureTables);
      assertFits([day], "the day's payments");
      assert.deepEqual(
        { wider: closes.wider, cut: closes.cut, squeezed: closes.squeezed },
        { wider: false, cut: [], squeezed: [] },
        "past closes",
      );
      await page.screenshot({
        path: path.join(shots, "payments-day-1120.png"),
      });
    } finally {
      await context.close();
    }
  });
});
