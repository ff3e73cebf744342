// The work-order page in the browser: a repair registered with two photos, dispatched and
// completed, another rejected; the status tabs with their counts and pages; a script in the
// typed text stays text; the export read back against the filtered list; and staff whose
// only page is work orders.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { dbRows as sql, ok, png, readWorkbook } from "./lib.mjs";
import {
  dialog,
  eventually,
  footText,
  listRow as row,
  listRows as rows,
  nav,
  openPage,
  serveSuite,
  signIn,
  toast,
} from "./ui.mjs";

const SCRIPT = "<img src=x onerror=alert(1)>";
const tabTexts = (page) =>
  page
    .getByRole("tab")
    .allInnerTexts()
    .then((t) => t.map((s) => s.replace(/\s+/g, " ").trim()));

const openOrders = (page) => openPage(page, "报修工单");

describe("work-order page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-workorders-",
    async seed(server, dataDir) {
      writeFileSync(path.join(dataDir, "leak.png"), png(40, 30, [47, 91, 230]));
      writeFileSync(path.join(dataDir, "pipe.png"), png(30, 40, [230, 91, 47]));
      await ok(server, "CreateUser", {
        username: "eng1",
        name: "李师傅",
        role: "工程维修",
        password: "secret123",
      });
      await ok(server, "CreateUser", {
        username: "staff1",
        name: "陈晓",
        role: "普通员工",
        password: "secret123",
        perms: "workorder",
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

  test("a repair with two photos through dispatch to completion, and one rejection", async () => {
    const { page, dataDir } = suite;
    await signIn(page, "eng1", "secret123");
    await openOrders(page);
    await page.getByText("暂无工单").waitFor();

    await page.getByRole("button", { name: "登记报修" }).click();
    let d = dialog(page, "登记报修");
    await d.getByLabel("报修房号").selectOption({ label: "3栋2单元1801" });
    await d.getByLabel("紧急程度").selectOption("紧急");
    await d
      .getByPlaceholder("请描述故障现象、位置与影响范围")
      .fill(`${SCRIPT}\n厨房水管漏水`);
    for (const [i, file] of ["leak.png", "pipe.png"].entries()) {
      const chooser = page.waitForEvent("filechooser");
      await d.getByRole("button", { name: "上传图片" }).click();
      await (await chooser).setFiles(path.join(dataDir, file));
      await eventually(() => d.locator(".thumb img").count(), i + 1);
    }
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "报修已登记");
    await row(page, "WX-").filter({ hasText: "2 张现场图片" }).waitFor();

    await page.getByRole("button", { name: "登记报修" }).click();
    d = dialog(page, "登记报修");
    await d.getByPlaceholder("未选房号时填写，例如 3 栋大堂").fill("3栋大堂");
    await d.getByLabel("报修类型").selectOption("公共设施");
    await d
      .getByPlaceholder("请描述故障现象、位置与影响范围")
      .fill("大堂灯不亮");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "报修已登记");

    const year = new Date().getFullYear();
    const first = `WX-${year}-0001`;
    const second = `WX-${year}-0002`;
    // The detail shows the typed text as text, with its line break.
    await row(page, first).getByRole("button", { name: "详情" }).click();
    d = dialog(page, "工单详情");
    const block = d.locator(".text-block").first();
    assert.equal(await block.innerText(), `${SCRIPT}\n厨房水管漏水`);
    assert.equal(await block.locator("img").count(), 0);
    await eventually(() => d.locator(".thumb img").count(), 2);
    await d.getByRole("button", { name: "派单" }).click();
    d = dialog(page, "工单派单");
    await d
      .getByLabel("维修人员")
      .selectOption({ label: "李师傅（工程维修）" });
    await d.getByRole("button", { name: "确认派单" }).click();
    await toast(page, "派单成功");

    await row(page, first).getByRole("button", { name: "完工" }).click();
    d = dialog(page, "完工归档");
    await d.getByPlaceholder("填写维修处理过程与结果").fill("更换水管接头");
    await d.getByPlaceholder("例如 更换水龙头 1 个").fill("接头 1 个");
    await d.getByRole("button", { name: "确认完工" }).click();
    await toast(page, "工单已完工归档");

    await row(page, second).getByRole("button", { name: "派单" }).click();
    d = dialog(page, "工单派单");
    await d.getByLabel("维修人员").selectOption("李师傅");
    await d.getByRole("button", { name: "确认派单" }).click();
    await toast(page, "派单成功");
    await row(page, second).getByRole("button", { name: "详情" }).click();
    await dialog(page, "工单详情")
      .getByRole("button", { name: "驳回" })
      .click();
    d = dialog(page, "驳回工单");
    await d.getByPlaceholder(/不少于 10 个字/).fill("现场无人无法入户维");
    await d.getByRole("button", { name: "确认驳回" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "驳回原因不得少于 10 个字" })
      .waitFor();
    await d.getByPlaceholder(/不少于 10 个字/).fill("现场无人，无法入户维修");
    await d.getByRole("button", { name: "确认驳回" }).click();
    await toast(page, "工单已驳回");

    const stored = sql(
      dataDir,
      "SELECT order_no, status, assignee, result, reject_reason, images FROM workorder ORDER BY id",
    );
    assert.deepEqual(
      stored.map((r) => r.slice(0, 5)),
      [
        [first, "已完成", "李师傅", "更换水管接头", ""],
        [second, "驳回", "李师傅", "", "现场无人，无法入户维修"],
      ],
    );
    const images = JSON.parse(stored[0][5]);
    assert.equal(images.length, 2);
    for (const p of images) assert.match(p, /^attachments\/.+\.png$/);
    assert.equal(suite.alerts, 0);
  });

  test("status tabs count their orders; the foot and the pager page through the tab", async () => {
    const { page, server } = suite;
    await signIn(page, "admin", "secret123");
    for (let i = 0; i < 12; i++)
      await ok(server, "SaveWorkOrder", {
        location: `${i + 1}号楼道`,
        wtype: "其他",
        content: `楼道灯 ${i + 1}`,
      });
    await openOrders(page);
    await eventually(
      () => tabTexts(page),
      ["全部 14", "待派单 12", "维修中 0", "已完成 1", "驳回 1"],
    );
    assert.equal(await footText(page), "共 14 条工单");

    await page.getByRole("tab", { name: /已完成/ }).click();
    await eventually(() => rows(page).count(), 1);
    assert.equal(await footText(page), "共 1 条工单");
    assert.deepEqual(await page.locator(".pager-num").allInnerTexts(), ["1"]);
    assert.deepEqual(await tabTexts(page), [
      "全部 14",
      "待派单 12",
      "维修中 0",
      "已完成 1",
      "驳回 1",
    ]);

    await page.getByRole("tab", { name: /待派单/ }).click();
    await eventually(() => footText(page), "共 12 条工单");
    assert.deepEqual(await page.locator(".pager-num").allInnerTexts(), ["1"]);
    await page.getByLabel("每页条数").selectOption("10");
    assert.deepEqual(await page.locator(".pager-num").allInnerTexts(), [
      "1",
      "2",
    ]);
    await page.locator(".pager-num", { hasText: "2" }).click();
    await eventually(() => rows(page).count(), 2);

    // The tab survives leaving the page; the export holds the tab's filtered list.
    await nav(page).getByRole("button", { name: "首页看板" }).click();
    await openOrders(page);
    await eventually(
      () =>
        page
          .locator("[role=tab][aria-selected=true]")
          .innerText()
          .then((t) => t.replace(/\s+/g, " ").trim()),
      "待派单 12",
    );
    await page.getByPlaceholder("工单号 / 房号 / 报修内容").fill("楼道灯 1");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(() => footText(page), "共 4 条工单");
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const shown = page.locator(".toast", { hasText: "已导出到" });
    const file = (await shown.innerText()).trim().replace(/^已导出到 /, "");
    const sheet = readWorkbook(file);
    assert.deepEqual(sheet[0].slice(0, 4), [
      "工单号",
      "房号/位置",
      "报修类型",
      "报修内容",
    ]);
    const listed = (
      await ok(server, "ListWorkOrders", {
        keyword: "楼道灯 1",
        status: "待派单",
        size: 0,
      })
    ).list;
    assert.deepEqual(
      sheet.slice(1).map((r) => [r[0], r[1], r[6]]),
      listed.map((w) => [w.orderNo, w.roomText, w.status]),
    );
    assert.equal(sheet.length, 5);
  });

  test("staff with only work orders: no refusal on opening, read-only controls", async () => {
    const { page } = suite;
    await signIn(page, "staff1", "secret123");
    await page.getByRole("heading", { name: "报修工单" }).waitFor();
    await rows(page).first().waitFor();
    await page.waitForLoadState("networkidle"); // every load of the page has answered
    assert.equal(await page.locator(".toast-error").count(), 0);
    assert.equal(
      await page.getByRole("button", { name: "登记报修" }).count(),
      0,
    );
    const buttons = await rows(page)
      .first()
      .getByRole("button")
      .allInnerTexts();
    assert.deepEqual(buttons, ["详情"]);
    assert.deepEqual(
      await page.getByLabel("楼栋").locator("option").allInnerTexts(),
      ["全部楼栋"],
    );
    await rows(page).first().getByRole("button", { name: "详情" }).click();
    await eventually(
      () =>
        dialog(page, "工单详情").locator(".modal-foot button").allInnerTexts(),
      ["关闭"],
    );
  });
});
