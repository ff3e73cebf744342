// Page helpers shared by the UI suites: the suite's server and pages, the sign-in form, the
// sidebar, dialogs, toasts and the error box.
import { after, afterEach, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { launchChromium, ok, servedFolder } from "./lib.mjs";

export const TIMEOUT = 15000;

// Waits until `fn()` deep-equals `want` (polling), then asserts it, so a failure shows both.
export async function eventually(fn, want, message, ms = TIMEOUT) {
  const deadline = Date.now() + ms;
  let got;
  while (Date.now() < deadline) {
    got = await fn();
    if (JSON.stringify(got) === JSON.stringify(want)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(got, want, message);
}

export async function openApp(browser, server, { clock } = {}) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 820 },
    locale: "zh-CN",
  });
  const page = await context.newPage();
  page.setDefaultTimeout(TIMEOUT);
  if (clock) await page.clock.install({ time: clock });
  await page.goto(server.url);
  return page;
}

// The frame of a browser suite, as node:test hooks of the enclosing describe: before all, a
// served data folder (servedFolder) with the administrator admin / secret123,
// `seed(server, dataDir)` (its answer kept as `seeded`), a sign-out, and one Chromium; before
// each test, a page of its own (so one failure does not leave the next mid-dialog) on the
// sign-in form, its native alerts counted in `alerts` and dismissed, then `enter(page)`; after,
// all closed and the folder removed. `open(browser, server)` replaces the page's opening
// (another viewport). A test reads the fields when it runs: `const { page, server } = suite`.
export function serveSuite({ prefix, seed, clock, open, enter } = {}) {
  const suite = {
    browser: null,
    server: null,
    dataDir: "",
    page: null,
    alerts: 0,
    seeded: undefined,
  };
  servedFolder({
    prefix,
    async setup(server, dataDir) {
      Object.assign(suite, { server, dataDir });
      await ok(server, "CreateFirstAdmin", "admin", "张经理", "secret123");
      if (seed) suite.seeded = await seed(server, dataDir);
      await ok(server, "Logout");
      suite.browser = await launchChromium();
    },
  });
  after(async () => {
    await suite.browser?.close();
  });
  beforeEach(async () => {
    const page = open
      ? await open(suite.browser, suite.server)
      : await openApp(suite.browser, suite.server, { clock });
    suite.page = page;
    suite.alerts = 0;
    page.on("dialog", (d) => {
      suite.alerts++;
      d.dismiss();
    });
    if (enter) await enter(page);
  });
  afterEach(async () => {
    await suite.page?.context().close();
  });
  return suite;
}

export const nav = (page) => page.getByRole("navigation", { name: "功能导航" });
export const navItems = (page) =>
  nav(page)
    .getByRole("button")
    .allInnerTexts()
    .then((t) => t.map((s) => s.trim()));
export const currentNavItem = (page) =>
  nav(page)
    .locator('[aria-current="page"]')
    .innerText()
    .then((s) => s.trim());
// A page of the sidebar, once its heading is on screen.
export async function openPage(page, label, heading = label) {
  await nav(page).getByRole("button", { name: label }).click();
  await page.getByRole("heading", { name: heading }).waitFor();
}

// serveSuite's `enter` for a suite of one page: signed in as the administrator, on `label`.
export const adminOn = (label) => async (page) => {
  await signIn(page, "admin", "secret123");
  await openPage(page, label);
};

export const dialog = (page, title) =>
  page.getByRole("dialog", { name: title, exact: true });
// The toast on screen (a replaced one may still be fading out beside it).
export const toastBox = (page, text) =>
  page.locator(".toast:not(.toast-leave-active)", { hasText: text }).first();
export const toast = (page, text) => toastBox(page, text).waitFor();
export const errorBox = (page) => page.locator('.login-form [role="alert"]');

export async function signIn(page, username, password) {
  await page.getByRole("heading", { name: "欢迎登录" }).waitFor();
  await page.getByPlaceholder("3 至 20 位字母、数字或下划线").fill(username);
  await page.getByPlaceholder("请输入密码").fill(password);
  await page.getByRole("button", { name: "登 录" }).click();
}

export async function signOut(page) {
  await page.getByRole("button", { name: "退出登录" }).click();
  await page.getByRole("heading", { name: "欢迎登录" }).waitFor();
}

// The open dialog (whatever its title) and a field of it by its data-field.
export const modal = (page) => page.locator(".modal");
export const field = (page, name) =>
  modal(page).locator(`[data-field="${name}"]`);
// A list page's filter field, its tabs by name, and the rows of its list card.
export const filter = (page, name) => page.locator(`[data-filter="${name}"]`);
export const tab = (page, name) =>
  page.getByRole("tab", { name: new RegExp(name) });
export const listRows = (page) => page.locator(".list-card tbody tr");
export const listRow = (page, text) => listRows(page).filter({ hasText: text });
export const footText = (page) =>
  page.locator(".list-foot-info span").first().innerText();
// The path an export's toast names ("已导出到 <path>"), the toast found by `text`.
export const exportedPath = async (page, text) =>
  (await toastBox(page, text).innerText()).trim().replace("已导出到 ", "");
