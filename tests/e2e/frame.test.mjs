// The frame every page shares, in the browser at the smallest window (1120 x 700): tables
// that fit their card with every action on screen, rows dense enough to read a page of the
// ledger, a loading state that is never the empty state, dialogs that keep what was typed,
// error lines that go once the field is mended, two-decimal amounts, toasts clear of a
// dialog's head, focus rings, and a sidebar that fits.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { ok } from "./lib.mjs";
import {
  TIMEOUT,
  eventually,
  modal as dialog,
  nav,
  openPage,
  serveSuite,
  signIn,
} from "./ui.mjs";
import { assertFits, measureTables } from "./layout.mjs";

const SMALL = { width: 1120, height: 700 };
const LONG =
  "临街一侧，业主长期在外地工作，钥匙交由物业前台代为保管，装修前须联系工程部确认管线走向与承重墙位置";

async function openAt(browser, server, viewport = SMALL) {
  const context = await browser.newContext({ viewport, locale: "zh-CN" });
  const page = await context.newPage();
  page.setDefaultTimeout(TIMEOUT);
  // Only the request: the sign-in form is awaited below, with its own timeout.
  await page.goto(server.url, { waitUntil: "commit" });
  await signIn(page, "admin", "secret123");
  await nav(page).waitFor();
  return page;
}

const headerWidths = (page) =>
  page
    .locator(".list-card .table > thead th")
    .evaluateAll((ths) =>
      ths.map((th) => Math.round(th.getBoundingClientRect().width)),
    );

describe("the shared frame at 1120 x 700", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-frame-",
    async seed(server) {
      // Two buildings of twelve houses; long remarks and names on the first page only.
      for (const b of ["1", "12"]) {
        for (let r = 1; r <= 12; r++) {
          await ok(server, "SaveHouse", {
            buildingNo: b,
            unitNo: String((r % 3) + 1),
            roomNo: String(1800 + r),
            area: 1280.5 + r,
            status: "已入住",
            handoverDate: "2021-01-15",
            remark: b === "1" && r % 2 ? LONG : "",
          });
        }
      }
      let n = 0;
      for (const room of await ok(server, "RoomOptions")) {
        n++;
        await ok(server, "SaveOwner", {
          houseId: room.id,
          name: n % 4 ? `业主${n}` : "欧阳诸葛长名字业主",
          phone: `138001380${String(n).padStart(2, "0")}`,
          idCard: "11010519491231002X",
          relation: "主业主",
          resident: true,
          moveInDate: "2021-02-01",
          attachments: "[]",
          remark: LONG,
        });
      }
      await ok(server, "GenerateReceivables", {
        itemId: 1,
        period: "2026-10",
        buildingNo: "",
      });
      await ok(server, "GenerateReceivables", {
        itemId: 1,
        period: "2020-01",
        buildingNo: "12",
      });
      // Part payments with receipt numbers, so rows carry every button.
      const { list } = await ok(server, "ListFeeRecords", {
        page: 1,
        size: 50,
      });
      for (const r of list.filter((_, i) => i % 3 === 0)) {
        await ok(server, "SaveFeeRecord", {
          id: r.id,
          houseId: r.houseId,
          itemId: r.itemId,
          period: r.period,
          receivableCents: r.receivableCents,
          receivedCents: Math.floor(r.receivableCents / 2),
          payMethod: "微信",
          payDate: "2026-11-02",
          receiptNo: "",
          adjustReason: "",
        });
      }
      // Visits still on site (every action button) with long names and reasons.
      const [room] = await ok(server, "RoomOptions");
      for (let i = 0; i < 3; i++)
        await ok(server, "SaveVisitor", {
          name: i ? `访客${i}` : "欧阳诸葛长名字访客",
          phone: `1390000100${i}`,
          houseId: room.id,
          hostName: "欧阳诸葛长名字业主",
          reason: "家政服务，打扫厨房与阳台",
          visitTime: "2026-11-06 08:00:00",
          leaveTime: "",
        });
    },
    open: openAt,
  });

  test("every table fits its card with its actions on screen; widths do not follow the data", async () => {
    const { page } = suite;
    await openPage(page, "房屋业主档案");
    await page.locator(".list-card tbody tr").first().waitFor();
    assertFits(await page.evaluate(measureTables), "houses");
    // A long remark is cut and shows whole as a tooltip.
    const remark = page
      .locator(".list-card tbody .cell-sub", { hasText: "临街一侧" })
      .first();
    await remark.hover();
    assert.equal(await remark.getAttribute("title"), LONG);
    // The last page (building 12: no remarks, longer room texts) keeps every column where it was.
    const first = await headerWidths(page);
    await page.locator(".pager-num", { hasText: "2" }).click();
    await eventually(
      async () =>
        (
          await page
            .locator(".list-card tbody tr")
            .first()
            .locator(".cell-main")
            .innerText()
        ).startsWith("12栋"),
      true,
    );
    assert.deepEqual(await headerWidths(page), first);

    await page.getByRole("tab", { name: "业主档案" }).click();
    await page.locator(".list-card tbody tr").first().waitFor();
    assertFits(await page.evaluate(measureTables), "owners");

    await openPage(page, "物业费收缴");
    await page.locator('[data-table="ledger"] tbody tr').first().waitFor();
    assertFits(await page.evaluate(measureTables), "ledger");

    await page.getByRole("tab", { name: /欠费催缴/ }).click();
    await page.locator('[data-table="arrears"] tbody tr').first().waitFor();
    await page.locator('[data-table="arrears"] .fold-btn').first().click();
    await page.locator("[data-items]").waitFor();
    assertFits(await page.evaluate(measureTables), "arrears");

    await openPage(page, "访客登记");
    await page.locator(".list-card tbody tr").first().waitFor();
    assertFits(await page.evaluate(measureTables), "visitors");
  });

  test("eight ledger rows show under the filter bar and summary; the sidebar fits", async () => {
    const { page } = suite;
    const nav = await page
      .locator(".nav-scroll")
      .evaluate((el) => [el.scrollHeight, el.clientHeight]);
    assert.ok(nav[0] <= nav[1], `sidebar items ${nav[0]} px in ${nav[1]} px`);

    await openPage(page, "物业费收缴");
    await page.locator(".pager-size:visible").selectOption("20");
    await eventually(
      () => page.locator('[data-table="ledger"] tbody tr').count(),
      20,
    );
    const visible = await page.evaluate(() => {
      const main = document.querySelector(".app-main");
      const bar = document.querySelector(".fees-tab .filter-bar");
      main.scrollTop +=
        bar.getBoundingClientRect().top - main.getBoundingClientRect().top;
      const bottom = main.getBoundingClientRect().bottom;
      return [
        ...document.querySelectorAll('[data-table="ledger"] > tbody > tr'),
      ].filter((tr) => tr.getBoundingClientRect().bottom <= bottom).length;
    });
    assert.ok(visible >= 8, `${visible} ledger rows on screen`);
  });

  test("a slow list shows it is loading, never the empty state or ¥0.00", async () => {
    const { page } = suite;
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/api/call", async (route) => {
      if (
        JSON.parse(route.request().postData() ?? "{}").op === "ListFeeRecords"
      )
        await held;
      await route.continue();
    });
    await openPage(page, "物业费收缴");
    await page.locator(".list-loading:visible").waitFor();
    assert.equal(await page.getByText("当前筛选条件下暂无收费记录").count(), 0);
    assert.doesNotMatch(
      await page.locator('[data-summary="ledger"]').innerText(),
      /¥/,
    );
    release();
    await page.locator('[data-table="ledger"] tbody tr').first().waitFor();
    assert.equal(await page.locator(".list-loading:visible").count(), 0);
    assert.match(
      await page.locator('[data-summary="ledger"]').innerText(),
      /¥/,
    );
  });

  test("Escape and the mask close a dialog only while nothing was typed; 取消 always does", async () => {
    const { page } = suite;
    await openPage(page, "房屋业主档案");
    const open = async () => {
      await page.getByRole("button", { name: "新增房屋" }).click();
      await dialog(page).waitFor();
    };
    const maskCorner = () => page.mouse.click(8, 690);

    await open();
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    await open();
    await maskCorner();
    await dialog(page).waitFor({ state: "detached" });

    await open();
    await dialog(page).getByPlaceholder("例如 1801").fill("1801");
    await page.keyboard.press("Escape");
    await maskCorner();
    assert.equal(await dialog(page).count(), 1, "typed input keeps the dialog");
    assert.equal(
      await dialog(page).getByPlaceholder("例如 1801").inputValue(),
      "1801",
    );
    await dialog(page).getByRole("button", { name: "取消" }).click();
    await dialog(page).waitFor({ state: "detached" });
  });

  test("amounts read with two decimals once left; an error line goes with the edit of its field", async () => {
    const { page } = suite;
    await openPage(page, "房屋业主档案");
    await page.getByRole("button", { name: "新增房屋" }).click();
    const area = dialog(page).getByPlaceholder("例如 89.50");
    await area.fill("100000.5");
    await area.blur();
    assert.equal(await area.inputValue(), "100000.50");
    await dialog(page).getByRole("button", { name: "取消" }).click();

    await openPage(page, "物业费收缴");
    await page.getByRole("button", { name: "收费登记" }).click();
    const d = dialog(page);
    const receivable = d.locator('[data-field="receivable"]');
    await receivable.fill("277.5");
    await d.locator('[data-field="receiptNo"]').click();
    assert.equal(await receivable.inputValue(), "277.50");

    // "请选择房屋与收费项目" names the house and the item: typing a period leaves it.
    await d.getByRole("button", { name: "保存收费" }).click();
    const error = d.getByRole("alert");
    await error.filter({ hasText: "请选择房屋与收费项目" }).waitFor();
    await d.locator('[data-field="period"]').fill("2026-11");
    assert.equal(await error.count(), 1);
    await d.locator('[data-field="item"]').selectOption("1");
    await error.waitFor({ state: "detached" });
  });

  test("a toast stays clear of an open dialog, and keyboard focus is plain to see", async () => {
    const { page } = suite;
    // A failing suggestion toasts while the tallest dialog, the payment, is open.
    await page.route("**/api/call", async (route) => {
      if (
        JSON.parse(route.request().postData() ?? "{}").op !==
        "SuggestedReceivable"
      )
        return route.continue();
      return route.fulfill({
        status: 200,
        contentType: "application/json",
        body: JSON.stringify({ ok: false, error: "无法计算应收金额" }),
      });
    });
    await openPage(page, "物业费收缴");
    await page.getByRole("button", { name: "收费登记" }).click();
    await dialog(page).locator('[data-field="item"]').selectOption("1");
    await dialog(page)
      .locator('[data-field="house"]')
      .selectOption({ index: 1 });
    const toast = page.locator(".toast", { hasText: "无法计算应收金额" });
    await toast.waitFor();
    const [toastBox, head] = [
      await toast.boundingBox(),
      await dialog(page).locator(".modal-head").boundingBox(),
    ];
    assert.ok(
      toastBox.y + toastBox.height <= head.y,
      `toast ends at ${toastBox.y + toastBox.height}, head starts at ${head.y}`,
    );
    await dialog(page).getByRole("button", { name: "取消" }).click();

    // Tab from the period field of the generation dialog reaches the range, then the footer.
    await page.getByRole("button", { name: "生成应收" }).click();
    await dialog(page).locator('[data-field="period"]').focus();
    for (let i = 0; i < 3; i++) await page.keyboard.press("Tab");
    // Polled: the ring fades in with the button's transition.
    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        const s = getComputedStyle(el);
        // A clear ring: a solid outline, or an opaque coloured shadow ring at least 3 px wide.
        const rings = [
          ...s.boxShadow.matchAll(
            /rgb\((\d+), (\d+), (\d+)\) 0px 0px 0px (\d+)px/g,
          ),
        ].filter(
          ([, r, g, b, spread]) =>
            Number(spread) >= 3 && !(r === "255" && g === "255" && b === "255"),
        );
        const outline =
          s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2;
        return {
          text: el.textContent.trim(),
          clear: outline || rings.length > 0,
        };
      });
    await eventually(focused, { text: "确认生成", clear: true });
  });
});
