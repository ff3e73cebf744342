// The users page in the browser: accounts created, edited, disabled and enabled, a password
// reset, the refusals the page shows, and the export read back.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { dbRows as sql, readWorkbook } from "./lib.mjs";
import {
  adminOn,
  dialog,
  eventually,
  serveSuite,
  signIn,
  signOut,
  toast,
  toastBox,
} from "./ui.mjs";

const row = (page, username) =>
  page.locator(`[data-table="users"] tr[data-user="${username}"]`);
const cells = (page, username) =>
  row(page, username)
    .locator("td")
    .allInnerTexts()
    .then((t) => t.map((s) => s.trim()));

async function createAccount(
  page,
  { username, name, role, password = "secret123", pages },
) {
  await page.locator('[data-action="new-user"]').click();
  const d = dialog(page, "新增账号");
  await d.locator('[data-field="username"]').fill(username);
  await d.locator('[data-field="name"]').fill(name);
  await d.locator('[data-field="role"]').selectOption(role);
  await d.locator('[data-field="password"]').fill(password);
  if (pages) {
    for (const box of await d.locator('[data-field="pages"] input').all()) {
      const label = (await box.locator("..").innerText()).trim();
      await box.setChecked(pages.includes(label));
    }
  }
  await d.getByRole("button", { name: "保存" }).click();
  await toast(page, "账号已新增");
  await d.waitFor({ state: "detached" });
}

describe("users page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-users-",
    enter: adminOn("账号管理"),
  });

  test("an administrator's accounts", async () => {
    const { page, dataDir } = suite;
    await createAccount(page, {
      username: "cash1",
      name: "赵收银",
      role: "收费员",
    });
    await createAccount(page, {
      username: "staff1",
      name: "陈晓",
      role: "普通员工",
      pages: ["房屋业主档案", "物业费收缴"],
    });
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT role, perms FROM sys_user WHERE username IN ('cash1','staff1') ORDER BY id",
      ),
      [
        ["收费员", ""],
        ["普通员工", "houses,fees"],
      ],
    );
    assert.deepEqual((await cells(page, "staff1")).slice(0, 5), [
      "staff1",
      "陈晓",
      "普通员工",
      "房屋业主档案、物业费收缴",
      "启用",
    ]);
    assert.equal((await cells(page, "cash1"))[3], "全部页面");
    await page.getByText("共 3 个账号").waitFor();

    // a taken name stays in the dialog
    await page.locator('[data-action="new-user"]').click();
    const d = dialog(page, "新增账号");
    await d.locator('[data-field="username"]').fill("CASH1");
    await d.locator('[data-field="name"]').fill("重名");
    await d.locator('[data-field="password"]').fill("secret123");
    await d.getByRole("button", { name: "保存" }).click();
    await d.getByText("登录账号已存在，请更换").waitFor();
    await d.getByRole("button", { name: "取消" }).click();

    // edit: the name changes, the login name is read-only
    await row(page, "cash1").locator('[data-action="edit"]').click();
    const e = dialog(page, "编辑账号");
    assert.equal(
      await e.locator('[data-field="username"]').getAttribute("readonly"),
      "",
    );
    await e.getByText("登录账号创建后不可修改").waitFor();
    await e.locator('[data-field="name"]').fill("赵会计");
    await e.getByRole("button", { name: "保存" }).click();
    await toast(page, "账号已更新");
    await eventually(() => cells(page, "cash1").then((c) => c[1]), "赵会计");

    // disable with a red confirm, enable with a blue one
    await row(page, "staff1").locator('[data-action="disable"]').click();
    const stop = dialog(page, "停用账号");
    await stop.getByText("确定停用账号「staff1」吗？").waitFor();
    assert.match(
      await stop.getByRole("button", { name: "确定" }).getAttribute("class"),
      /btn-danger/,
    );
    await stop.getByRole("button", { name: "确定" }).click();
    await toast(page, "账号已停用");
    await eventually(() => cells(page, "staff1").then((c) => c[4]), "停用");
    await row(page, "staff1").locator('[data-action="enable"]').click();
    const start = dialog(page, "启用账号");
    assert.match(
      await start.getByRole("button", { name: "确定" }).getAttribute("class"),
      /btn-primary/,
    );
    await start.getByRole("button", { name: "确定" }).click();
    await toast(page, "账号已启用");
    await eventually(() => cells(page, "staff1").then((c) => c[4]), "启用");

    // reset a password: mismatches stay in the dialog; the new one signs in
    await row(page, "staff1").locator('[data-action="reset-password"]').click();
    const r = dialog(page, "重置密码");
    await r.getByText("账号：staff1").waitFor();
    await r.locator('[data-field="password"]').fill("newpass1");
    await r.locator('[data-field="confirm"]').fill("newpass2");
    await r.getByRole("button", { name: "确认重置" }).click();
    await r.getByText("两次输入的密码不一致").waitFor();
    await r.locator('[data-field="confirm"]').fill("newpass1");
    await r.getByRole("button", { name: "确认重置" }).click();
    await toast(page, "密码已重置");

    // the own row: no "停用", and the own role cannot change
    assert.equal(
      await row(page, "admin").locator('[data-action="disable"]').count(),
      0,
    );
    await row(page, "admin").locator('[data-action="edit"]').click();
    const own = dialog(page, "编辑账号");
    await own.locator('[data-field="role"]').selectOption("收费员");
    await own.getByRole("button", { name: "保存" }).click();
    await own.getByText("不能修改当前登录管理员的角色").waitFor();
    await own.getByRole("button", { name: "取消" }).click();

    // the export holds the filtered accounts
    await page.locator('[data-filter="role"]').selectOption("普通员工");
    await page.getByRole("button", { name: "查询" }).click();
    await page.getByText("共 1 个账号").waitFor();
    await page.getByRole("button", { name: "导出 Excel" }).click();
    await toast(page, "账号管理");
    const file = (await toastBox(page, "账号管理").innerText())
      .trim()
      .replace("已导出到 ", "");
    const sheet = readWorkbook(file);
    assert.deepEqual(sheet[0], [
      "登录账号",
      "姓名",
      "角色",
      "状态",
      "可访问页面",
      "最后登录",
      "创建时间",
    ]);
    assert.deepEqual(
      sheet.slice(1).map((r) => r.slice(0, 5)),
      [["staff1", "陈晓", "普通员工", "启用", "房屋业主档案、物业费收缴"]],
    );
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT action, target FROM op_log WHERE action = '导出账号'",
      ),
      [["导出账号", "账号管理"]],
    );

    await signOut(page);
    await signIn(page, "staff1", "newpass1");
    await page.getByRole("heading", { name: "房屋业主档案" }).waitFor();
  });
});
