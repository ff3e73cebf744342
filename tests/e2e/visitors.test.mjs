// The visitors page in the browser: a visitor arriving and leaving, an edit by another clerk
// that keeps who registered the visit, a script in the reason that stays text, the export
// read back against the filtered list, and staff whose only page is visitors.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dbRows as sql, ok, readWorkbook } from "./lib.mjs";
import {
  dialog,
  eventually,
  listRow as row,
  listRows as rows,
  openPage,
  serveSuite,
  signIn,
  signOut,
  toast,
} from "./ui.mjs";

const SCRIPT = "<img src=x onerror=alert(1)>";

const openVisitors = (page) => openPage(page, "访客登记");

describe("visitors page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-visitors-",
    async seed(server) {
      await ok(server, "CreateUser", {
        username: "clerk1",
        name: "赵收银",
        role: "收费员",
        password: "secret123",
      });
      await ok(server, "CreateUser", {
        username: "staff1",
        name: "陈晓",
        role: "普通员工",
        password: "secret123",
        perms: "visitor",
      });
      await ok(server, "SaveHouse", {
        buildingNo: "3",
        unitNo: "2",
        roomNo: "1801",
        area: 90,
      });
      const [house] = await ok(server, "RoomOptions");
      await ok(server, "SaveOwner", {
        houseId: house.id,
        name: "王芳",
        relation: "主业主",
      });
    },
  });

  test("a visitor arrives and leaves; another clerk’s edit keeps the registrar", async () => {
    const { page, dataDir } = suite;
    await signIn(page, "admin", "secret123");
    await openVisitors(page);
    await page.getByText("暂无访客记录").waitFor();
    await page
      .getByRole("main")
      .getByRole("button", { name: "访客登记" })
      .click();
    let d = dialog(page, "访客登记");
    await d.getByPlaceholder("来访人员姓名").fill("刘洋");
    await d.getByPlaceholder("11 位手机号").fill("1391234");
    await d
      .getByLabel("来访房号")
      .selectOption({ label: "3栋2单元1801（王芳）" });
    await d.getByPlaceholder(/探亲访友/).fill(SCRIPT);
    await d.getByRole("button", { name: "保存" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "访客手机号格式不正确" })
      .waitFor();
    await d.getByPlaceholder("11 位手机号").fill("13912345678");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "访客已登记");
    const cells = await row(page, "刘洋").locator("td").allInnerTexts();
    // The phone under the name; the visit time to the minute.
    assert.deepEqual(
      [cells[0], cells[1], cells[2], cells[3], cells[6], cells[7]],
      ["刘洋\n13912345678", "3栋2单元1801", "王芳", SCRIPT, "在场", "张经理"],
    );
    assert.match(cells[4], /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/);

    await row(page, "刘洋").getByRole("button", { name: "登记离开" }).click();
    await dialog(page, "登记离开")
      .getByRole("button", { name: "确定" })
      .click();
    await toast(page, "已登记离开");
    await row(page, "刘洋").locator(".badge", { hasText: "已离开" }).waitFor();
    assert.equal(
      await row(page, "刘洋").getByRole("button", { name: "登记离开" }).count(),
      0,
    );
    await signOut(page);

    await signIn(page, "clerk1", "secret123");
    await openVisitors(page);
    await row(page, "刘洋").getByRole("button", { name: "编辑" }).click();
    d = dialog(page, "编辑访客记录");
    await d.getByPlaceholder("来访人员姓名").fill("刘洋洋");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "访客记录已更新");
    const [[name, registrar, visit, leave]] = sql(
      dataDir,
      "SELECT name, registrar, visit_time, leave_time FROM visitor",
    );
    assert.deepEqual([name, registrar], ["刘洋洋", "张经理"]);
    assert.match(visit, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:00$/);
    assert.match(leave, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:00$/); // the edit sends minutes
    assert.equal(suite.alerts, 0);
  });

  test("the export holds the filtered list", async () => {
    const { page, server } = suite;
    await signIn(page, "admin", "secret123");
    const [house] = await ok(server, "RoomOptions");
    for (const [n, leave] of [
      ["甲", ""],
      ["乙", "2026-11-06 10:00:00"],
      ["丙", ""],
    ]) {
      await ok(server, "SaveVisitor", {
        name: `访客${n}`,
        houseId: house.id,
        visitTime: "2026-11-06 08:00:00",
        leaveTime: leave,
      });
    }
    await openVisitors(page);
    await page.getByLabel("状态").selectOption("在场");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(
      () => page.locator(".list-foot-info span").first().innerText(),
      "共 2 条访客记录",
    );
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const shown = page.locator(".toast", { hasText: "已导出到" });
    const sheet = readWorkbook(
      (await shown.innerText()).trim().replace(/^已导出到 /, ""),
    );
    assert.deepEqual(sheet[0], [
      "访客姓名",
      "联系电话",
      "来访房号",
      "被访业主",
      "来访事由",
      "来访时间",
      "离开时间",
      "状态",
      "登记人",
    ]);
    const listed = (
      await ok(server, "ListVisitors", { status: "在场", size: 0 })
    ).list;
    assert.deepEqual(
      sheet.slice(1).map((r) => [r[0], r[7]]),
      listed.map((v) => [v.name, v.state]),
    );
    assert.deepEqual(
      sheet.slice(1).map((r) => r[0]),
      ["访客丙", "访客甲"],
    );
  });

  test("staff with only visitors: no refusal on opening, read-only rows", async () => {
    const { page } = suite;
    await signIn(page, "staff1", "secret123");
    await page.getByRole("heading", { name: "访客登记" }).waitFor();
    await rows(page).first().waitFor();
    await page.waitForLoadState("networkidle"); // every load of the page has answered
    assert.equal(await page.locator(".toast-error").count(), 0);
    assert.equal(
      await page
        .getByRole("main")
        .getByRole("button", { name: "访客登记" })
        .count(),
      0,
    );
    assert.deepEqual(
      [...new Set(await page.locator("tbody .read-only").allInnerTexts())],
      ["只读"],
    );
    assert.deepEqual(
      await page.getByLabel("楼栋").locator("option").allInnerTexts(),
      ["全部楼栋"],
    );
  });
});
