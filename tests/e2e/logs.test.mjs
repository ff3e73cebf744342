// The log page in the browser: filters by user, action and date, paging, and the export read
// back with its own "导出日志" row.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dbRows as sql, ok, readWorkbook } from "./lib.mjs";
import { adminOn, eventually, filter, serveSuite, toastBox } from "./ui.mjs";

const rows = (page) => page.locator('[data-table="logs"] > tbody > tr');
const column = (page, i) =>
  rows(page)
    .locator(`td:nth-child(${i})`)
    .allInnerTexts()
    .then((t) => t.map((s) => s.trim()));
const query = (page) => page.getByRole("button", { name: "查询" }).click();

describe("logs page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-logs-",
    async seed(server) {
      for (let i = 1; i <= 22; i++)
        await ok(server, "SaveHouse", {
          buildingNo: "1",
          roomNo: String(100 + i),
        });
      await ok(server, "CreateUser", {
        username: "cash1",
        name: "赵收银",
        role: "收费员",
        password: "secret123",
      });
      await ok(server, "Logout");
      await ok(server, "Login", "cash1", "secret123");
      await ok(server, "SaveHouse", { buildingNo: "2", roomNo: "201" }); // as cash1
    },
    enter: adminOn("操作日志"),
  });
  const today = () =>
    sql(suite.dataDir, "SELECT date('now','localtime')")[0][0];

  test("filters, paging and the export", async () => {
    const { page, dataDir } = suite;
    const total = sql(dataDir, "SELECT COUNT(*) FROM op_log")[0][0];
    await page.getByText(`共 ${total} 条日志`).waitFor();
    assert.equal(await rows(page).count(), 20); // 20 rows a page at first
    assert.deepEqual(
      await filter(page, "username").locator("option").allInnerTexts(),
      ["全部操作人", "admin", "cash1"],
    );

    await filter(page, "username").selectOption("cash1");
    await query(page);
    await eventually(() => column(page, 4), ["退出登录", "新增房屋", "登录"]);
    await filter(page, "action").selectOption("新增房屋");
    await query(page);
    await eventually(() => column(page, 5), ["2栋单元201"]);

    await page.getByRole("button", { name: "重置" }).click();
    await page.getByText(`共 ${total} 条日志`).waitFor();
    await filter(page, "action").selectOption("新增房屋");
    await filter(page, "from").fill(today());
    await filter(page, "to").fill(today());
    await query(page);
    await page.getByText("共 23 条日志").waitFor();
    await filter(page, "from").fill("2000-01-01");
    await filter(page, "to").fill("2000-01-31");
    await query(page);
    await page.getByText("暂无操作日志").waitFor();

    await filter(page, "from").fill("");
    await filter(page, "to").fill("");
    await filter(page, "keyword").fill("201");
    await filter(page, "keyword").press("Enter");
    await eventually(() => column(page, 5), ["2栋单元201"]);
    await page.getByRole("button", { name: "导出 Excel" }).click();
    await toastBox(page, "操作日志").waitFor();
    const file = (await toastBox(page, "操作日志").innerText())
      .trim()
      .replace("已导出到 ", "");
    const sheet = readWorkbook(file);
    assert.deepEqual(sheet[0], [
      "时间",
      "操作人",
      "角色",
      "操作",
      "对象",
      "结果",
      "备注",
    ]);
    assert.deepEqual(
      sheet.slice(1).map((r) => r.slice(1, 6)),
      [["cash1", "收费员", "新增房屋", "2栋单元201", "成功"]],
    );
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT username, target FROM op_log WHERE action = '导出日志'",
      ),
      [["admin", "操作日志"]],
    );
  });
});
