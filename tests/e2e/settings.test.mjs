// The settings page in the browser: settings saved and read back, fee items and dictionary
// entries maintained, and the own password changed with the sign-in landing here again.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dbRows as sql, ok } from "./lib.mjs";
import {
  adminOn,
  dialog,
  eventually,
  nav,
  serveSuite,
  signIn,
  toast,
} from "./ui.mjs";

const field = (scope, name) => scope.locator(`[data-field="${name}"]`);
const tab = (page, label) =>
  page.getByRole("tab", { name: label, exact: true });
const config = (dir) =>
  Object.fromEntries(sql(dir, "SELECT key, value FROM config"));

describe("settings page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-settings-",
    async seed(server) {
      await ok(server, "SaveHouse", {
        buildingNo: "1",
        roomNo: "101",
        area: 80,
      });
    },
    enter: adminOn("系统设置"),
  });

  test("settings are saved as shown and read back", async () => {
    const { page, dataDir } = suite;
    const form = page.locator('[data-form="settings"]');
    await eventually(
      () => field(form, "communityName").inputValue(),
      "我的小区",
    );
    await field(form, "communityName").fill("阳光花园");
    await field(form, "companyName").fill("阳光物业有限公司");
    await field(form, "urgeDays").fill("120");
    await page.locator('[data-action="save-settings"]').click();
    await toast(page, "欠费提醒天数需为 0 至 90 之间的整数");
    assert.equal(config(dataDir).urge_days, "7");

    await field(form, "urgeDays").fill("30");
    await field(form, "defaultCycle").selectOption("季");
    await page.locator('[data-action="save-settings"]').click();
    await toast(page, "系统设置已保存");
    const c = config(dataDir);
    assert.deepEqual(
      [c.community_name, c.company_name, c.urge_days, c.default_cycle],
      ["阳光花园", "阳光物业有限公司", "30", "季"],
    );
    assert.deepEqual(
      sql(dataDir, "SELECT target FROM op_log WHERE action = '修改系统设置'"),
      [["基础参数"]],
    );

    await page.reload();
    await signIn(page, "admin", "secret123");
    await nav(page).getByRole("button", { name: "系统设置" }).click();
    await eventually(() => field(form, "urgeDays").inputValue(), "30");
    assert.equal(
      await field(form, "companyName").inputValue(),
      "阳光物业有限公司",
    );
  });

  test("fee items: added, edited, disabled and deleted while unused", async () => {
    const { page, server, dataDir } = suite;
    await tab(page, "收费项目").click();
    const table = page.locator('[data-table="fee-items"]');
    await table.locator('tr[data-item="物业服务费"]').waitFor();
    assert.match(
      await table.locator('tr[data-item="物业服务费"]').innerText(),
      /¥2\.50 \/ ㎡/,
    );

    await page.locator('[data-action="new-item"]').click();
    let d = dialog(page, "新增收费项目");
    await d.getByRole("button", { name: "保存" }).click();
    await d.getByText("请填写收费项目名称").waitFor();
    await field(d, "name").fill(" 物业服务费 ");
    await d.getByRole("button", { name: "保存" }).click();
    await d.getByText("收费项目名称已存在").waitFor();
    await field(d, "name").fill("绿化养护费");
    await field(d, "method").selectOption("按户");
    await field(d, "cycle").selectOption("年");
    await field(d, "price").fill("12.5");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "收费项目已新增");
    const row = table.locator('tr[data-item="绿化养护费"]');
    await row.waitFor();
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT method, unit_price_cents, cycle, enabled FROM fee_item WHERE name = '绿化养护费'",
      ),
      [["按户", 1250, "年", 1]],
    );

    await row.locator('[data-action="edit"]').click();
    d = dialog(page, "编辑收费项目");
    assert.equal(await field(d, "price").inputValue(), "12.5");
    await field(d, "enabled").selectOption({ label: "停用" });
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "收费项目已更新");
    await eventually(() => row.locator(".badge").innerText(), "停用");

    // a referenced item is refused, an unused one goes
    await ok(server, "SaveFeeRecord", {
      houseId: 1,
      itemId: 1,
      period: "2026-11",
      receivableCents: 20000,
    });
    await page.reload();
    await signIn(page, "admin", "secret123");
    await nav(page).getByRole("button", { name: "系统设置" }).click();
    await tab(page, "收费项目").click();
    await table
      .locator('tr[data-item="物业服务费"] [data-action="delete"]')
      .click();
    await dialog(page, "删除收费项目")
      .getByRole("button", { name: "删除" })
      .click();
    await toast(page, "该收费项目已被 1 条收费记录引用，不能删除；可改为停用");
    await row.locator('[data-action="delete"]').click();
    await dialog(page, "删除收费项目")
      .getByText(
        "确定删除收费项目「绿化养护费」吗？已被收费记录引用的项目不能删除。",
      )
      .waitFor();
    await dialog(page, "删除收费项目")
      .getByRole("button", { name: "删除" })
      .click();
    await toast(page, "收费项目已删除");
    await row.waitFor({ state: "detached" });
  });

  test("dictionary entries of the chosen type", async () => {
    const { page, dataDir } = suite;
    await tab(page, "字典维护").click();
    const table = page.locator('[data-table="dict"]');
    await table.locator('tr[data-entry="水电故障"]').waitFor();
    await page.locator('[data-dtype="车位类型"]').click();
    await table.locator('tr[data-entry="人防"]').waitFor();
    await page.locator('[data-action="new-entry"]').click();
    const d = dialog(page, "新增字典项");
    await d.getByText("车位类型").waitFor();
    await field(d, "value").fill("  临时  ");
    await d.getByRole("button", { name: "保存" }).click();
    await d.getByText("同一类型下已存在该值").waitFor();
    await field(d, "value").fill("子母车位");
    await field(d, "sort").fill("9");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page, "字典项已新增");
    await table.locator('tr[data-entry="子母车位"]').waitFor();
    assert.deepEqual(
      sql(dataDir, "SELECT dtype, sort FROM dict WHERE value = '子母车位'"),
      [["车位类型", 9]],
    );
    await table
      .locator('tr[data-entry="子母车位"] [data-action="delete"]')
      .click();
    await dialog(page, "删除字典项")
      .getByRole("button", { name: "删除" })
      .click();
    await toast(page, "字典项已删除");
    await table
      .locator('tr[data-entry="子母车位"]')
      .waitFor({ state: "detached" });
  });

  test("the own password: signed out after the change, back on this page after signing in", async () => {
    const { page, server } = suite;
    await tab(page, "修改密码").click();
    const form = page.locator('[data-form="password"]');
    await field(form, "old").fill("secret123");
    await field(form, "next").fill("secret456");
    await field(form, "confirm").fill("secret457");
    await page.locator('[data-action="change-password"]').click();
    await page.getByText("两次输入的新密码不一致").waitFor();
    await field(form, "confirm").fill("secret456");
    await page.locator('[data-action="change-password"]').click();
    await toast(page, "密码修改成功，请重新登录");
    await page.getByRole("heading", { name: "欢迎登录" }).waitFor();
    await signIn(page, "admin", "secret456");
    await page.getByRole("heading", { name: "系统设置" }).waitFor();
    await ok(server, "ChangePassword", "secret456", "secret123");
  });
});
