// The fees page in the browser: a cashier's day (billing a building, payments, a receipt
// printed alone, a dunning contact) checked against the database, the rest of a partly paid
// record taken from the arrears list as a payment of its own, exports of both tabs read
// back, and read-only staff.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { call, dbRows as sql, ok, readWorkbook, yuan } from "./lib.mjs";
import {
  eventually,
  exportedPath,
  field,
  modal as dialog,
  openPage,
  tab,
  serveSuite,
  signIn,
  toast,
} from "./ui.mjs";

const CLOCK = new Date("2026-11-06T10:00:00+08:00");

const openFees = (page) => openPage(page, "物业费收缴");

const ledgerRow = (page, text) =>
  page.locator('[data-table="ledger"] > tbody > tr', { hasText: text });
const arrearsRow = (page, room) =>
  page.locator('[data-table="arrears"] > tbody > tr[data-house]', {
    hasText: room,
  });
const tabCount = (page, name) =>
  tab(page, name).locator(".tab-count").innerText();
const stripValues = (page, which) =>
  page
    .locator(`[data-summary="${which}"] .summary-value`)
    .allInnerTexts()
    .then((t) => t.map((s) => s.replace(/\s+/g, "")));

// "确认收款" in the payment dialog, then "取消" on the offer to print its receipt.
async function takePayment(page) {
  await dialog(page).getByRole("button", { name: "确认收款" }).click();
  await page
    .getByRole("dialog", { name: "收款成功" })
    .getByRole("button", { name: "取消" })
    .click();
  await page
    .getByRole("dialog", { name: "收款", exact: true })
    .waitFor({ state: "detached" });
}

async function savePayment(page, message) {
  await dialog(page).getByRole("button", { name: "保存收费" }).click();
  await toast(page, message);
  await dialog(page).waitFor({ state: "detached" });
}

describe("fees page", () => {
  const houses = {};
  const suite = serveSuite({
    prefix: "hollenby-e2e-fees-",
    clock: CLOCK,
    async seed(server) {
      await ok(server, "CreateUser", {
        username: "cashier1",
        name: "赵收银",
        role: "收费员",
        password: "secret123",
      });
      await ok(server, "CreateUser", {
        username: "clerk1",
        name: "王文员",
        role: "普通员工",
        password: "secret123",
        perms: "houses, fees",
      });
      const plan = [
        ["1", "1", "101", 89.5, "张伟", "13800138000"],
        ["1", "1", "102", 120, "李娜", "13800138001"],
        ["1", "2", "201", 100.25, "王芳", "13800138002"],
        ["2", "", "301", 75, "", ""],
      ];
      for (const [buildingNo, unitNo, roomNo, area] of plan) {
        await ok(server, "SaveHouse", {
          buildingNo,
          unitNo,
          roomNo,
          area,
          status: "已入住",
        });
      }
      for (const room of await ok(server, "RoomOptions"))
        houses[room.roomText] = room.id;
      for (const [b, u, r, , name, phone] of plan) {
        if (!name) continue;
        const houseId = houses[`${b}栋${u ? u + "单元" : ""}${r}`];
        await ok(server, "SaveOwner", {
          houseId,
          name,
          phone,
          relation: "主业主",
          resident: true,
          attachments: "[]",
        });
      }
      // An old unpaid bill of building 2, long overdue whatever today is.
      await ok(server, "GenerateReceivables", {
        itemId: 1,
        period: "2020-01",
        buildingNo: "2",
      });
    },
  });

  test("a cashier's day", async () => {
    const { page, server, dataDir } = suite;
    await signIn(page, "cashier1", "secret123");
    await openFees(page);

    // Bill building 1 for October.
    await page.getByRole("button", { name: "生成应收" }).click();
    assert.equal(await field(page, "item").inputValue(), "1");
    await field(page, "period").fill("2026-10");
    await field(page, "building").selectOption("1");
    await dialog(page).getByRole("button", { name: "确认生成" }).click();
    await toast(page, "生成完成：新增 3 条，跳过 0 条（共 3 户）");
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT h.room_no, f.receivable_cents, f.received_cents FROM fee_record f JOIN house h ON h.id = f.house_id WHERE f.period = '2026-10' ORDER BY h.room_no",
      ),
      [
        ["101", 22375, 0],
        ["102", 30000, 0],
        ["201", 25063, 0],
      ],
    );

    // A full payment on a generated record: what it owes is the payment's amount.
    await ledgerRow(page, "1栋1单元101")
      .getByRole("button", { name: "收款" })
      .click();
    await eventually(
      () => dialog(page).locator("[data-amount]").first().inputValue(),
      "223.75",
    );
    assert.equal(
      await dialog(page).locator("[data-pay-total] strong").innerText(),
      "¥223.75",
    );
    await field(page, "method").selectOption("现金");
    assert.equal(await field(page, "payDate").inputValue(), "2026-11-06");
    await takePayment(page);
    await ledgerRow(page, "1栋1单元101").getByText("已结清").waitFor();
    assert.deepEqual(
      await ledgerRow(page, "1栋1单元101")
        .locator("td")
        .last()
        .getByRole("button")
        .allInnerTexts(),
      ["收据", "编辑"],
    );

    // A partial payment.
    await ledgerRow(page, "1栋1单元102")
      .getByRole("button", { name: "收款" })
      .click();
    await dialog(page).locator("[data-amount]").first().fill("100");
    await field(page, "method").selectOption("微信");
    await takePayment(page);
    await ledgerRow(page, "1栋1单元102").getByText("部分缴纳").waitFor();
    // Generated bills get their receipt numbers on their first payment.
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT h.room_no, f.receipt_no FROM fee_record f JOIN house h ON h.id = f.house_id WHERE f.period = '2026-10' ORDER BY h.room_no",
      ),
      [
        ["101", "SF202611060001"],
        ["102", "SF202611060002"],
        ["201", ""],
      ],
    );

    // A new paid registration: item first, then the house brings the suggestion.
    await page.getByRole("button", { name: "收费登记" }).click();
    await field(page, "item").selectOption({
      label: "垃圾清运费（按户 · 120.00 元/户）",
    });
    assert.equal(await field(page, "period").inputValue(), "2026");
    await field(page, "house").selectOption({ label: "2栋301（未登记业主）" });
    await eventually(() => field(page, "received").inputValue(), "120.00");
    assert.equal(await field(page, "receivable").inputValue(), "120.00");
    await field(page, "method").selectOption("支付宝");
    await savePayment(page, "收费登记成功");
    const [[receiptNo, payDate, cashier]] = sql(
      dataDir,
      "SELECT receipt_no, pay_date, cashier FROM fee_record WHERE period = '2026'",
    );
    assert.deepEqual(
      [receiptNo, payDate, cashier],
      ["SF202611060003", "2026-11-06", "赵收银"],
    );

    // Its receipt (from the record's payments), and what the printer gets.
    await ledgerRow(page, receiptNo)
      .getByRole("button", { name: "收据" })
      .click();
    await page
      .getByRole("dialog", { name: "收款记录" })
      .locator("tr", { hasText: receiptNo })
      .getByRole("button", { name: "收据" })
      .click();
    const sheet = page.locator("[data-receipt]");
    await sheet.getByText(`NO. ${receiptNo}`).waitFor();
    assert.equal(
      await sheet.locator(".receipt-amount strong").innerText(),
      "¥120.00",
    );
    assert.deepEqual(
      await sheet.locator("[data-receipt-lines] tbody tr").allInnerTexts(),
      ["垃圾清运费\t2026\t¥120.00"],
    );
    assert.equal(
      await sheet.locator("[data-amount-words]").innerText(),
      "人民币（大写）：壹佰贰拾元整",
    );
    await sheet
      .getByText("交款人", { exact: true })
      .locator("..")
      .getByText("未登记业主")
      .waitFor();
    await sheet
      .locator("[data-seal]", { hasText: "收款单位（盖章）" })
      .waitFor();
    // Printed: one A5 landscape page (595 x 420 pt) holding the receipt alone. Kept for a look:
    // the build folder under CTest, else the temp folder.
    const shots = path.join(
      process.env.HOLLENBY_SMOKE_OUT || tmpdir(),
      "e2e-shots",
    );
    mkdirSync(shots, { recursive: true });
    const printedPdf = await page.pdf({
      preferCSSPageSize: true,
      printBackground: true,
    });
    writeFileSync(path.join(shots, "fees-receipt.pdf"), printedPdf);
    const pdf = printedPdf.toString("latin1");
    const pages = pdf.match(/\/Type\s*\/Page[^s]/g) ?? [];
    assert.equal(pages.length, 1, "one printed page");
    const box = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(pdf);
    assert.ok(box, "the page has a media box");
    assert.ok(
      Math.abs(Number(box[1]) - 595.3) < 2 &&
        Math.abs(Number(box[2]) - 419.5) < 2,
      `A5 landscape, got ${box[1]} x ${box[2]}`,
    );
    await page.emulateMedia({ media: "print" });
    await page.screenshot({ path: path.join(shots, "fees-receipt-print.png") });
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
        const box = el.getBoundingClientRect();
        if (
          style.visibility === "visible" &&
          style.display !== "none" &&
          box.width > 0
        )
          stray.push(node.textContent.trim());
      }
      const s = getComputedStyle(area);
      return {
        stray,
        padding: s.paddingTop,
        border: s.borderTopWidth,
        shadow: s.boxShadow,
        left: area.getBoundingClientRect().left,
        right: window.innerWidth - area.getBoundingClientRect().right,
      };
    });
    await page.emulateMedia({ media: "screen" });
    assert.deepEqual(printed.stray, [], "only the receipt prints");
    assert.equal(printed.border, "0px");
    assert.equal(printed.shadow, "none");
    // The slip as wide as on screen, centred on the sheet.
    assert.ok(Math.abs(printed.left - printed.right) <= 1, "centred");
    assert.ok(
      Math.abs(parseFloat(printed.padding) - 26.5) < 0.5,
      `7 mm padding, got ${printed.padding}`,
    );
    await page
      .getByRole("dialog", { name: "收据打印" })
      .getByRole("button", { name: "关闭" })
      .last()
      .click();
    await page
      .getByRole("dialog", { name: "收款记录" })
      .getByRole("button", { name: "关闭" })
      .last()
      .click();

    // A dunning contact on the partly paid house.
    await tab(page, "欠费催缴").click();
    await arrearsRow(page, "1栋1单元102")
      .getByRole("button", { name: "登记催缴" })
      .click();
    await field(page, "method").selectOption("短信");
    await field(page, "reply").fill("业主表示本周五来缴");
    await dialog(page).getByRole("button", { name: "登记催缴" }).click();
    await toast(page, "催缴记录已登记");
    await dialog(page)
      .locator(".urge-entry", { hasText: "短信 · 赵收银" })
      .getByText("业主表示本周五来缴")
      .waitFor();
    assert.equal(await field(page, "reply").inputValue(), "");
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT u.method, u.operator, u.reply, h.room_no FROM urge u JOIN fee_record f ON f.id = u.fee_id JOIN house h ON h.id = f.house_id",
      ),
      [["短信", "赵收银", "业主表示本周五来缴", "102"]],
    );
    await dialog(page).getByRole("button", { name: "关闭" }).last().click();

    // The figures on the page against the database.
    const [[receivable, received, count]] = sql(
      dataDir,
      "SELECT SUM(receivable_cents), SUM(received_cents), COUNT(*) FROM fee_record",
    );
    const [[owingHouses, owed]] = sql(
      dataDir,
      "SELECT COUNT(DISTINCT house_id), SUM(receivable_cents - received_cents) FROM fee_record WHERE receivable_cents > received_cents",
    );
    const heavy = (await ok(server, "ListArrears", {})).filter(
      (r) => r.maxDays > 90,
    ).length;
    await eventually(
      () => stripValues(page, "arrears"),
      [`${owingHouses}户`, yuan(owed), `${heavy}户`, "7天前"],
    );
    assert.equal(heavy, 1);
    assert.equal(await tabCount(page, "欠费催缴"), String(owingHouses));
    await tab(page, "收费台账").click();
    await eventually(
      () => stripValues(page, "ledger"),
      [
        yuan(receivable),
        yuan(received),
        yuan(receivable - received),
        `${count}条`,
      ],
    );
    assert.equal(await tabCount(page, "收费台账"), String(count));
  });

  test("收款 on a partly paid arrears item takes the rest as a payment of its own", async () => {
    const { page, server, dataDir } = suite;
    const [[feeId, houseId, itemId]] = sql(
      dataDir,
      "SELECT f.id, f.house_id, f.item_id FROM fee_record f JOIN house h ON h.id = f.house_id WHERE h.room_no = '102'",
    );
    await ok(server, "Login", "admin", "secret123"); // the API shares the one session; sign in again below
    // An edit that lowers what was received is refused: money is voided, never edited away.
    const lowered = await call(server, "SaveFeeRecord", [
      {
        id: feeId,
        houseId,
        itemId,
        period: "2026-10",
        receivableCents: 30000,
        receivedCents: 5000,
        payMethod: "微信",
        payDate: "2026-11-06",
        receiptNo: "SF202611060002",
        adjustReason: "",
      },
    ]);
    assert.equal(
      lowered.body.error,
      "已收金额不能直接减少，请作废对应的收款记录",
    );
    await ok(server, "Logout");
    await signIn(page, "cashier1", "secret123");
    await openFees(page);
    await tab(page, "欠费催缴").click();
    const row = arrearsRow(page, "1栋1单元102");
    await row.locator(".fold-btn").click();
    await page
      .locator("[data-items] tr", { hasText: "2026-10" })
      .getByRole("button", { name: "收款" })
      .click();
    assert.equal(
      await dialog(page).locator(".modal-title").innerText(),
      "收款",
    );
    await eventually(
      () => dialog(page).locator("[data-amount]").first().inputValue(),
      "200.00",
    );
    await field(page, "method").selectOption("现金");
    await takePayment(page);
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT receivable_cents, received_cents, pay_method, receipt_no, adjust_reason, status FROM fee_record WHERE id = ?",
        feeId,
      ),
      [[30000, 30000, "现金", "SF202611060002", "", "已结清"]],
    );
    // The first payment is kept beside the second, each with its own number.
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT p.receipt_no, p.pay_method, l.amount_cents FROM payment p JOIN payment_line l ON l.payment_id = p.id WHERE l.fee_id = ? ORDER BY p.id",
        feeId,
      ),
      [
        ["SF202611060002", "微信", 10000],
        ["SF202611060004", "现金", 20000],
      ],
    );
    await row.waitFor({ state: "detached" });
  });

  test("exports of both tabs hold the filtered rows", async () => {
    const { page, server, dataDir } = suite;
    // A reason holding U+FFFF, which no workbook may carry raw.
    const [[feeId, houseId, itemId, receivable, received, method, date, no]] =
      sql(
        dataDir,
        "SELECT f.id, f.house_id, f.item_id, f.receivable_cents, f.received_cents, f.pay_method, f.pay_date, f.receipt_no FROM fee_record f JOIN house h ON h.id = f.house_id WHERE h.room_no = '101' AND f.period = '2026-10'",
      );
    await ok(server, "Login", "admin", "secret123");
    await ok(server, "SaveFeeRecord", {
      id: feeId,
      houseId,
      itemId,
      period: "2026-10",
      receivableCents: receivable,
      receivedCents: received,
      payMethod: method,
      payDate: date,
      receiptNo: no,
      adjustReason: "优惠\uFFFF说明",
    });
    await ok(server, "Logout");
    await signIn(page, "cashier1", "secret123");
    await openFees(page);
    await page.locator('[data-filter="building"]').first().selectOption("1");
    await page.locator('[data-filter="status"]').selectOption("已结清");
    await page.getByRole("button", { name: "查询" }).first().click();
    await eventually(
      () => page.locator('[data-table="ledger"] > tbody > tr').count(),
      2,
    );
    const shown = await page
      .locator('[data-table="ledger"] > tbody > tr')
      .evaluateAll((rows) =>
        rows.map((r) => [
          r.querySelector(".cell-main").textContent.trim(),
          // The item with its period under it.
          ...[...r.cells[1].children].map((line) => line.textContent.trim()),
        ]),
      );
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const ledgerFile = await exportedPath(page, "物业费收费台账");
    assert.equal(path.dirname(ledgerFile), path.join(dataDir, "exports"));
    const ledgerRows = readWorkbook(ledgerFile);
    assert.deepEqual(ledgerRows[0].slice(0, 5), [
      "房号",
      "业主",
      "联系电话",
      "收费项目",
      "费用期间",
    ]);
    assert.deepEqual(
      ledgerRows.slice(1).map((r) => [r[0], r[3], r[4]]),
      shown,
    );
    assert.deepEqual(
      ledgerRows.slice(1).map((r) => r[8]),
      ["已结清", "已结清"],
    );
    assert.ok(
      ledgerRows.flat().includes("优惠\uFFFD说明"),
      "the workbook loads, the character replaced",
    );

    await tab(page, "欠费催缴").click();
    const keyword = page.locator('[data-filter="keyword"]').last();
    await keyword.fill("王芳");
    await keyword.press("Enter");
    await eventually(
      () =>
        page.locator('[data-table="arrears"] > tbody > tr[data-house]').count(),
      1,
    );
    const arrearsShown = await page
      .locator('[data-table="arrears"] > tbody > tr[data-house] .cell-main')
      .allInnerTexts();
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const arrearsFile = await exportedPath(page, "欠费催缴清单");
    const arrearsRows = readWorkbook(arrearsFile);
    assert.equal(arrearsRows[0][0], "房号");
    assert.deepEqual(
      arrearsRows.slice(1).map((r) => r[0]),
      arrearsShown,
    );
    assert.deepEqual(arrearsShown, ["1栋2单元201"]);
  });

  test("staff with houses, fees see read-only controls", async () => {
    const { page } = suite;
    await signIn(page, "clerk1", "secret123");
    await openFees(page);
    await ledgerRow(page, "1栋1单元101").waitFor();
    const head = await page.locator(".page-actions").innerText();
    assert.match(head, /导出 Excel/);
    assert.doesNotMatch(head, /收费登记|生成应收/);
    assert.deepEqual(
      await ledgerRow(page, "1栋1单元101")
        .locator("td")
        .last()
        .locator("button, span")
        .allInnerTexts(),
      ["收据", "只读"],
    );
    assert.equal(
      await ledgerRow(page, "1栋2单元201").locator("td").last().innerText(),
      "只读",
    );
    await tab(page, "欠费催缴").click();
    await arrearsRow(page, "1栋2单元201").locator(".fold-btn").click();
    assert.equal(
      await arrearsRow(page, "1栋2单元201").locator("td").last().innerText(),
      "只读",
    );
    assert.equal(
      await page.locator("[data-items] td").last().innerText(),
      "只读",
    );
    assert.equal(await page.locator(".fees-tab .banner").count(), 0);
  });
});
