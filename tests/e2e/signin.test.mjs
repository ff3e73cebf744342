// Sign-in, first run, sign-out, the change-password dialog and the boot error screen,
// through the real front end served by `hollenby --serve`.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import {
  freshDataDir,
  launchChromium,
  ok,
  removeDir,
  startServe,
} from "./lib.mjs";
import {
  currentNavItem,
  errorBox,
  eventually,
  navItems,
  openApp,
  signIn,
  signOut,
} from "./ui.mjs";

const ALL_PAGES = [
  "首页看板",
  "房屋业主档案",
  "物业费收缴",
  "停车管理",
  "抄表管理",
  "报修工单",
  "访客登记",
  "收支台账",
  "公告通知",
  "统计报表",
  "账号管理",
  "系统设置",
  "操作日志",
];

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

describe("accounts on a fresh data folder", () => {
  let dataDir, server, page;
  before(async () => {
    dataDir = freshDataDir();
    server = await startServe({ dataDir });
    // A fixed start time keeps the page's own clock out of the results.
    page = await openApp(browser, server, {
      clock: new Date("2026-11-06T08:30:00+08:00"),
    });
  });
  after(async () => {
    await page?.context().close();
    await server?.stop();
    removeDir(dataDir);
  });

  test("first run creates the administrator and lands in the shell", async () => {
    await page.getByRole("heading", { name: "创建管理员账号" }).waitFor();
    await page.getByPlaceholder("例如：张经理").fill("张经理");
    await page.getByPlaceholder("3 至 20 位字母、数字或下划线").fill("admin");
    await page.getByPlaceholder("请输入密码").fill("secret123");
    await page.getByPlaceholder("请再次输入密码").fill("secret123");
    await page.getByRole("button", { name: "创建并进入系统" }).click();

    await eventually(
      () => navItems(page),
      ALL_PAGES,
      "an administrator sees every page",
    );
    assert.equal(await currentNavItem(page), "首页看板");
    const session = await ok(server, "GetSession");
    assert.deepEqual(
      [session.username, session.name, session.role],
      ["admin", "张经理", "管理员"],
    );
  });

  test("sign-out returns to the sign-in view and a wrong password is refused", async () => {
    await signOut(page);
    await eventually(
      () => ok(server, "GetSession"),
      null,
      "the back end session ended too",
    );

    await signIn(page, "admin", "wrong-password");
    await eventually(() => errorBox(page).innerText(), "账号或密码不正确");
    assert.equal(
      await page.getByPlaceholder("3 至 20 位字母、数字或下划线").inputValue(),
      "admin",
      "the form keeps its values",
    );

    await signIn(page, " admin ", "secret123");
    await eventually(
      () => navItems(page).then((n) => n.length),
      ALL_PAGES.length,
    );
  });

  test("the change-password dialog checks its rules, then signs out 600 ms after success", async () => {
    await page.getByRole("button", { name: "修改密码" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("修改成功后请使用新密码重新登录").waitFor();
    const old = dialog.getByPlaceholder("请输入原密码");
    const next = dialog.getByPlaceholder("6 至 20 位");
    const again = dialog.getByPlaceholder("请再次输入新密码");
    const submit = dialog.getByRole("button", { name: "确认修改" });
    const rules = [
      [["", "newpass1", "newpass1"], "请填写原密码和新密码"],
      [["secret123", "", ""], "请填写原密码和新密码"],
      [["secret123", "12345", "12345"], "新密码长度需为 6 至 20 位"],
      [
        ["secret123", "a".repeat(21), "a".repeat(21)],
        "新密码长度需为 6 至 20 位",
      ],
      [["secret123", "newpass1", "newpass2"], "两次输入的新密码不一致"],
    ];
    for (const [[o, n, a], message] of rules) {
      await old.fill(o);
      await next.fill(n);
      await again.fill(a);
      await submit.click();
      await eventually(
        () => dialog.getByRole("alert").innerText(),
        message,
        `${o}/${n}/${a}`,
      );
    }

    await old.fill("secret123");
    await next.fill("newpass1");
    await again.fill("newpass1");
    await page.clock.pauseAt(new Date("2026-11-06T08:40:00+08:00"));
    await submit.click();
    await page.getByText("密码修改成功，请重新登录").waitFor();
    await dialog.waitFor({ state: "detached" });
    await page.clock.runFor(599);
    assert.equal(
      await page.getByRole("button", { name: "退出登录" }).count(),
      1,
      "still signed in at 599 ms",
    );
    await page.clock.runFor(1);
    await page.getByRole("heading", { name: "欢迎登录" }).waitFor();
    await page.clock.resume();

    await signIn(page, "admin", "secret123");
    await eventually(
      () => errorBox(page).innerText(),
      "账号或密码不正确",
      "the old password is gone",
    );
    await signIn(page, "admin", "newpass1");
    await eventually(
      () => navItems(page).then((n) => n.length),
      ALL_PAGES.length,
    );
  });
});

test("an unusable data folder shows the boot error screen with the back end text", async () => {
  const parent = freshDataDir();
  const blocked = path.join(parent, "not-a-folder");
  writeFileSync(blocked, "x");
  const server = await startServe({ dataDir: blocked });
  const page = await openApp(browser, server);
  try {
    const boot = await (
      await fetch(`${server.origin}/api/call`, {
        method: "POST",
        headers: {
          "X-Hollenby-Token": server.token,
          "Content-Type": "application/json",
        },
        body: JSON.stringify({ op: "Bootstrap", args: [] }),
      })
    ).json();
    assert.equal(boot.ok, false);
    assert.match(boot.error, /^本地数据库初始化失败：/);
    await page.getByRole("heading", { name: "软件初始化失败" }).waitFor();
    // The Chinese sentence first, the system's own detail after it.
    const lead = await page.locator(".boot-error").innerText();
    const detail = await page.locator(".boot-detail").innerText();
    assert.equal(`${lead}：${detail}`, boot.error);
    assert.equal(lead, "本地数据库初始化失败：无法创建数据目录");
    assert.equal(
      detail,
      blocked + " 处是一个文件而不是文件夹，请将该文件移走或改名后重试",
    );
    await page.getByRole("button", { name: "重新加载" }).click();
    await page.getByRole("heading", { name: "软件初始化失败" }).waitFor();
  } finally {
    await page.context().close();
    await server.stop();
    removeDir(parent);
  }
});
