// The meter page in the browser: a building's readings typed with the keyboard (Enter moves
// down, the last Enter saves), a refused batch that stores nothing, then the water bills
// generated from the use and found in the fee list.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { dbRows as sql, ok } from "./lib.mjs";
import {
  adminOn,
  eventually,
  field,
  filter,
  modal as dialog,
  openPage,
  serveSuite,
  toast,
} from "./ui.mjs";

const shots = path.join(
  process.env.HOLLENBY_SMOKE_OUT || tmpdir(),
  "e2e-shots",
);
const sheetRows = (page) => page.locator('[data-table="sheet"] tbody tr');
const focusedMeter = (page) =>
  page.evaluate(() => document.activeElement?.closest("tr")?.dataset.meter);

describe("meters page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-meters-",
    clock: new Date("2026-11-06T08:30:00+08:00"),
    async seed(server) {
      for (const roomNo of ["101", "102", "103"])
        await ok(server, "SaveHouse", { buildingNo: "1", unitNo: "1", roomNo });
      await ok(server, "SaveHouse", {
        buildingNo: "2",
        unitNo: "1",
        roomNo: "101",
      });
      const rooms = {};
      for (const r of await ok(server, "RoomOptions")) rooms[r.roomText] = r.id;
      const meter = (room, meterNo, startReading) =>
        ok(server, "SaveMeter", {
          houseId: rooms[room],
          kind: "水表",
          meterNo,
          startReading,
          maxDigits: 4,
        });
      const w101 = await meter("1栋1单元101", "W-101", 100);
      await meter("1栋1单元102", "W-102", 9990);
      await meter("1栋1单元103", "W-103", 0);
      await meter("2栋1单元101", "W-201", 0);
      await ok(server, "SaveReadings", {
        period: "2026-10",
        rows: [{ meterId: w101, reading: "110" }],
      });
      await ok(server, "SaveFeeItem", {
        name: "水费",
        method: "按用量",
        cycle: "月",
        enabled: true,
        meterKind: "水表",
        unitPriceMilli: 3455,
      });
    },
    enter: adminOn("抄表管理"),
  });

  test("a building read with the keyboard, then billed by use", async () => {
    const { page, dataDir } = suite;
    mkdirSync(shots, { recursive: true });
    assert.equal(await filter(page, "period").inputValue(), "2026-11");
    await filter(page, "building").selectOption("1");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(() => sheetRows(page).count(), 3);
    // The previous reading: October's for W-101, the start reading for the others.
    assert.deepEqual(
      await sheetRows(page).locator("td:nth-child(5)").allInnerTexts(),
      ["110", "9990", "0"],
    );

    // A reading below the previous one refuses the whole batch, naming its row.
    const first = sheetRows(page).first().locator("input[data-reading]");
    await first.click();
    await page.keyboard.type("117");
    await page.keyboard.press("Enter");
    assert.equal(await focusedMeter(page), "W-102");
    await page.keyboard.type("5");
    await page.keyboard.press("Enter");
    assert.equal(await focusedMeter(page), "W-103");
    await page.keyboard.press("Enter"); // W-103 not read this month: the last Enter saves
    await page
      .getByText(
        "第 2 行：读数 5 小于上期读数 9990；如表码已走满一圈，请勾选表码翻转",
      )
      .waitFor();
    await page.screenshot({
      path: path.join(shots, "meters-sheet-refused.png"),
    });
    assert.deepEqual(sql(dataDir, "SELECT COUNT(*) FROM meter_reading"), [[1]]);

    // Marked as a rollover, the batch goes in: 9990 -> 5 on a 4-digit meter is 15.
    await sheetRows(page).nth(1).getByRole("checkbox").check();
    await sheetRows(page).nth(1).locator("input[data-reading]").press("Enter");
    await page.keyboard.press("Enter");
    await toast(page, "已保存 2 条读数");
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT m.meter_no, r.prev_reading, r.reading, r.use_amount, r.rollover FROM meter_reading r JOIN meter m ON m.id = r.meter_id WHERE r.period = '2026-11' ORDER BY m.meter_no",
      ),
      [
        ["W-101", 110, 117, 7, 0],
        ["W-102", 9990, 5, 15, 1],
      ],
    );
    await eventually(
      () => sheetRows(page).locator("td:nth-child(8)").allInnerTexts(),
      ["7", "15", ""],
    );
    await page.screenshot({ path: path.join(shots, "meters-sheet-saved.png") });

    // The readings list with its totals per building.
    await page.getByRole("tab", { name: "读数查询" }).click();
    await page.locator('[data-table="usage-totals"]').getByText("22").waitFor();
    await page.screenshot({ path: path.join(shots, "meters-readings.png") });

    // Billing: building 1 by use; 103 has no reading and is listed, never billed 0.
    await openPage(page, "物业费收缴");
    await page.getByRole("button", { name: "生成应收" }).click();
    await field(page, "item").selectOption({ label: "水费（按用量 · 月）" });
    await field(page, "period").fill("2026-11");
    await field(page, "building").selectOption("1");
    await dialog(page).getByRole("button", { name: "确认生成" }).click();
    await toast(page, "生成完成：新增 2 条，跳过 1 条（共 3 户）");
    await dialog(page)
      .locator('[data-list="skipped"]')
      .getByText("1栋1单元103")
      .waitFor();
    assert.match(
      await dialog(page).locator('[data-list="skipped"]').innerText(),
      /本期未抄表/,
    );
    await page.screenshot({
      path: path.join(shots, "meters-generate-skipped.png"),
    });
    await dialog(page).getByRole("button", { name: "取消" }).click();

    // 7 t x 3.455 = 24.185 -> 24.19; 15 t -> 51.825 -> 51.83
    const ledger = page.locator('[data-table="ledger"] tbody tr');
    await eventually(
      async () =>
        (await ledger.filter({ hasText: "水费" }).allInnerTexts())
          .map(
            (t) =>
              /1栋1单元10\d/.exec(t)?.[0] +
              " " +
              (/24\.19|51\.83/.exec(t)?.[0] ?? ""),
          )
          .sort(),
      ["1栋1单元101 24.19", "1栋1单元102 51.83"],
    );
    await page.screenshot({ path: path.join(shots, "meters-fee-list.png") });

    // A house's meters and readings, from its room text in the meter register.
    await openPage(page, "抄表管理");
    await page.getByRole("tab", { name: "表计档案" }).click();
    await page
      .locator('[data-table="meters"] tbody tr', { hasText: "W-102" })
      .getByRole("button", { name: "1栋1单元102" })
      .click();
    const block = dialog(page).locator('[data-meter="W-102"]');
    await block
      .getByText("用量异常")
      .or(block.getByText("翻转"))
      .first()
      .waitFor();
    assert.match(await block.innerText(), /2026-11\s+9990\s+5\s*翻转\s+15/);
    await page.screenshot({
      path: path.join(shots, "meters-house-detail.png"),
    });
  });
});
