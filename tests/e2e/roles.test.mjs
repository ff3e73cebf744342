// What each role sees after signing in: the sidebar items and the landing page.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  freshDataDir,
  launchChromium,
  ok,
  removeDir,
  startServe,
} from "./lib.mjs";
import {
  currentNavItem,
  eventually,
  navItems,
  openApp,
  signIn,
  signOut,
} from "./ui.mjs";

describe("role navigation", () => {
  let browser, dataDir, server, page;
  before(async () => {
    dataDir = freshDataDir();
    server = await startServe({ dataDir });
    // Accounts are set up through the API; the page then signs in like a person would.
    await ok(server, "CreateFirstAdmin", "admin", "张经理", "secret123");
    await ok(server, "CreateUser", {
      username: "repair1",
      name: "李师傅",
      role: "工程维修",
      password: "secret123",
    });
    await ok(server, "CreateUser", {
      username: "clerk1",
      name: "王文员",
      role: "普通员工",
      password: "secret123",
      perms: "houses, fees",
    });
    await ok(server, "Logout");
    browser = await launchChromium();
    page = await openApp(browser, server);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    removeDir(dataDir);
  });

  const cases = [
    {
      username: "repair1",
      role: "工程维修",
      landing: "首页看板",
      items: [
        "首页看板",
        "房屋业主档案",
        "抄表管理",
        "报修工单",
        "访客登记",
        "公告通知",
        "统计报表",
      ],
    },
    // perms carry a blank after the comma: entries are trimmed.
    {
      username: "clerk1",
      role: "普通员工",
      landing: "房屋业主档案",
      items: ["房屋业主档案", "物业费收缴"],
    },
  ];
  for (const c of cases) {
    test(`a "${c.role}" user sees exactly ${c.items.length} menu items`, async () => {
      await signIn(page, c.username, "secret123");
      await eventually(() => navItems(page), c.items, c.role);
      assert.equal(await currentNavItem(page), c.landing);
      assert.equal((await ok(server, "GetSession")).role, c.role);
      await signOut(page);
    });
  }
});
