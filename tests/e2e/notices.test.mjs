// The notices page in the browser: a notice published and shown as in force, then expired by
// its end date (the browser's and the server's clock moved past it), a script in its body
// that stays text, and the export read back against the filtered list.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dayOffset, ok, readWorkbook } from "./lib.mjs";
import {
  dialog,
  eventually,
  openPage,
  serveSuite,
  signIn,
  toast,
} from "./ui.mjs";

const SCRIPT = "<img src=x onerror=alert(1)>";
const row = (page, text) =>
  page.locator(".list-card tbody tr").filter({ hasText: text });

const openNotices = (page) => openPage(page, "公告通知");

describe("notices page", () => {
  const suite = serveSuite({ prefix: "hollenby-e2e-notices-" });

  test("published, in force, then expired by its end date; the body stays text", async () => {
    const { page, server } = suite;
    await signIn(page, "admin", "secret123");
    await openNotices(page);
    await page.getByText("暂无公告").waitFor();
    await page.getByRole("button", { name: "发布公告" }).click();
    const d = dialog(page, "发布公告");
    await d
      .getByPlaceholder("例如 关于小区停水的通知")
      .fill("关于小区停水的通知");
    await d.getByLabel("公告类型").selectOption("停水停电");
    await d
      .getByPlaceholder("请输入公告正文内容")
      .fill(`${SCRIPT}\n本周六停水`);
    await d.getByLabel("失效日期").fill(dayOffset(-1));
    await d.getByRole("button", { name: "保存并发布" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "失效日期不能早于生效日期" })
      .waitFor();
    await d.getByLabel("失效日期").fill(dayOffset(0));
    await d.getByRole("button", { name: "保存并发布" }).click();
    await toast(page, "公告已发布");
    const cells = await row(page, "关于小区停水的通知")
      .locator("td")
      .allInnerTexts();
    assert.deepEqual(
      cells.slice(1, 7).map((c) => c.trim()),
      [
        "停水停电",
        dayOffset(0),
        dayOffset(0),
        "张经理",
        cells[5].trim(),
        "有效",
      ],
    );

    await row(page, "关于小区停水的通知")
      .getByRole("button", { name: "查看" })
      .click();
    const view = dialog(page, "关于小区停水的通知");
    assert.equal(
      await view.locator(".text-block").innerText(),
      `${SCRIPT}\n本周六停水`,
    );
    assert.equal(await view.locator(".text-block img").count(), 0);
    await view.getByRole("button", { name: "关闭" }).last().click();

    // Dates are the server's: a notice that ended yesterday reads as expired.
    const [n] = (await ok(server, "ListNotices", { size: 0 })).list;
    await ok(server, "SaveNotice", {
      ...n,
      startDate: dayOffset(-3),
      endDate: dayOffset(-1),
    });
    await page.getByRole("button", { name: "查询" }).click();
    await row(page, "关于小区停水的通知")
      .locator(".badge", { hasText: "已失效" })
      .waitFor();
    assert.equal(suite.alerts, 0);
  });

  test("the export holds the filtered list", async () => {
    const { page, server } = suite;
    await signIn(page, "admin", "secret123");
    await ok(server, "SaveNotice", {
      title: "缴费提醒",
      content: "请缴费",
      ntype: "缴费提醒",
    });
    await ok(server, "SaveNotice", {
      title: "端午活动",
      content: "包粽子",
      ntype: "社区活动",
      startDate: dayOffset(5),
    });
    await openNotices(page);
    await page.getByLabel("公告类型").selectOption("社区活动");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(
      () => page.locator(".list-foot-info span").first().innerText(),
      "共 1 条公告",
    );
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const shown = page.locator(".toast", { hasText: "已导出到" });
    const sheet = readWorkbook(
      (await shown.innerText()).trim().replace(/^已导出到 /, ""),
    );
    assert.deepEqual(sheet[0], [
      "标题",
      "类型",
      "正文",
      "生效日期",
      "失效日期",
      "发布人",
      "发布时间",
      "状态",
    ]);
    assert.deepEqual(
      sheet.slice(1).map((r) => [r[0], r[1], r[3], r[7]]),
      [["端午活动", "社区活动", dayOffset(5), "未生效"]],
    );
  });
});
