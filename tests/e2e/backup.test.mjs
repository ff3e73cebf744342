// Backups in the browser: a backup before a wrong batch, restored with the data back as it
// was; a copy exported; and the start-up screen's restore of a damaged database.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  dbRows as sql,
  freshDataDir,
  launchChromium,
  ok,
  removeDir,
  startServe,
} from "./lib.mjs";
import {
  dialog,
  eventually,
  nav,
  openApp,
  signIn,
  toast,
  toastBox,
} from "./ui.mjs";

const backupRows = (page) =>
  page.locator('[data-table="backups"] > tbody > tr');
const backups = (dir) =>
  readdirSync(path.join(dir, "backup"))
    .filter((n) => /^hollenby-\d{8}-\d{6}\.db$/.test(n))
    .sort();

async function openBackups(page, dataDir) {
  await nav(page).getByRole("button", { name: "系统设置" }).click();
  await page.getByRole("tab", { name: "数据备份", exact: true }).click();
  await page.locator('[data-table="backups"]').waitFor();
  // the first start had no account yet, so it wrote no backup
  await eventually(() => backupRows(page).count(), backups(dataDir).length);
}

describe("backups", () => {
  let browser, dataDir, server;
  before(async () => {
    dataDir = freshDataDir("hollenby-e2e-backup-");
    server = await startServe({ dataDir });
    await ok(server, "CreateFirstAdmin", "admin", "张经理", "secret123");
    for (const room of ["101", "102", "103"])
      await ok(server, "SaveHouse", {
        buildingNo: "1",
        roomNo: room,
        area: 90,
      });
    await ok(server, "SaveOwner", { houseId: 1, name: "王业主" });
    await ok(server, "Logout");
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    removeDir(dataDir);
  });

  test("a wrong batch undone by restoring the backup taken before it", async () => {
    const page = await openApp(browser, server);
    await signIn(page, "admin", "secret123");
    await openBackups(page, dataDir);
    const before = backups(dataDir).length;
    await page.locator('[data-action="backup-now"]').click();
    await toast(page, "已备份为 hollenby-");
    await eventually(() => backupRows(page).count(), before + 1);
    const newest = backupRows(page).first();
    assert.deepEqual(await newest.locator("[data-count]").allInnerTexts(), [
      "3",
      "1",
      "0",
    ]);
    const name = await newest.getAttribute("data-backup");

    // the wrong batch
    await ok(server, "GenerateReceivables", { itemId: 1, period: "2026-12" });
    assert.equal(sql(dataDir, "SELECT COUNT(*) FROM fee_record")[0][0], 3);

    // a copy to a chosen place (serve mode saves into exports/)
    await newest.locator('[data-action="export-backup"]').click();
    await toast(page, "已导出到");
    const copy = (await toastBox(page, "已导出到").innerText())
      .trim()
      .replace("已导出到 ", "");
    assert.ok(existsSync(copy), copy);

    // the restore asks with the backup's time and counts, then signs out
    await newest.locator('[data-action="restore"]').click();
    const confirm = dialog(page, "恢复备份");
    await confirm
      .getByText("该备份含房屋 3 套、业主 1 位、收费记录 0 条。", {
        exact: false,
      })
      .waitFor();
    assert.match(
      await confirm.getByRole("button", { name: "恢复" }).getAttribute("class"),
      /btn-danger/,
    );
    await confirm.getByRole("button", { name: "恢复" }).click();
    await toast(page, "请重新登录");
    await page.getByRole("heading", { name: "欢迎登录" }).waitFor();

    assert.equal(sql(dataDir, "SELECT COUNT(*) FROM fee_record")[0][0], 0);
    assert.equal(sql(dataDir, "SELECT COUNT(*) FROM house")[0][0], 3);
    assert.deepEqual(
      sql(dataDir, "SELECT target FROM op_log WHERE action = '恢复备份'"),
      [[name]],
    );
    // the data as it was before the restore is itself a backup now
    const after = backups(dataDir);
    assert.equal(after.length, before + 2);

    await signIn(page, "admin", "secret123");
    await openBackups(page, dataDir);
    assert.deepEqual(
      await backupRows(page).first().locator("[data-count]").allInnerTexts(),
      ["3", "1", "3"],
    );
    await page.context().close();
  });

  test("the start-up screen restores the newest sound backup of a damaged database", async () => {
    await server.stop();
    writeFileSync(path.join(dataDir, "hollenby.db"), Buffer.alloc(8192, 0x7a));
    server = await startServe({ dataDir });
    const page = await openApp(browser, server);
    await page.getByRole("heading", { name: "软件初始化失败" }).waitFor();
    await page
      .locator('[data-boot="restore"]')
      .getByText("房屋 3 套", { exact: false })
      .waitFor();
    await page.getByRole("button", { name: "从备份恢复" }).click();
    await dialog(page, "从备份恢复")
      .getByRole("button", { name: "恢复" })
      .click();
    await page.getByRole("heading", { name: "欢迎登录" }).waitFor();
    assert.ok(
      readdirSync(dataDir).some((n) => n.startsWith("hollenby.db.damaged-")),
    );
    await signIn(page, "admin", "secret123");
    await page.getByRole("heading", { name: "首页看板" }).waitFor();
    assert.equal(sql(dataDir, "SELECT COUNT(*) FROM house")[0][0], 3);
    await page.context().close();
  });

  test("an emptied database offers its backup first and a new system only when confirmed", async () => {
    await server.stop();
    writeFileSync(path.join(dataDir, "hollenby.db"), "");
    rmSync(path.join(dataDir, "hollenby.db-wal"), { force: true });
    server = await startServe({ dataDir });
    const page = await openApp(browser, server);
    await page.getByRole("heading", { name: "软件初始化失败" }).waitFor();
    const offer = page.locator('[data-boot="restore"]');
    await offer
      .getByText("数据库文件为空或已丢失。", { exact: false })
      .waitFor();
    await offer.getByText("房屋 3 套", { exact: false }).waitFor();
    await page.getByRole("button", { name: "作为新系统开始" }).click();
    await dialog(page, "作为新系统开始")
      .getByRole("button", { name: "取消" })
      .click();
    await page.getByRole("heading", { name: "软件初始化失败" }).waitFor();
    await page.getByRole("button", { name: "作为新系统开始" }).click();
    await dialog(page, "作为新系统开始")
      .getByRole("button", { name: "作为新系统开始" })
      .click();
    await page.getByRole("heading", { name: "创建管理员账号" }).waitFor();
    assert.equal(sql(dataDir, "SELECT COUNT(*) FROM sys_user")[0][0], 0);
    assert.ok(backups(dataDir).length > 0, "the backups stay");
    await page.context().close();
  });
});
