// Page helpers shared by the UI suites: the sign-in form, the sidebar and the error box.
import assert from 'node:assert/strict'

export const TIMEOUT = 15000

// Waits until `fn()` deep-equals `want` (polling), then asserts it, so a failure shows both.
export async function eventually(fn, want, message, ms = TIMEOUT) {
  const deadline = Date.now() + ms
  let got
  while (Date.now() < deadline) {
    got = await fn()
    if (JSON.stringify(got) === JSON.stringify(want)) return
    await new Promise((r) => setTimeout(r, 50))
  }
  assert.deepEqual(got, want, message)
}

export async function openApp(browser, server, { clock } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: 'zh-CN' })
  const page = await context.newPage()
  page.setDefaultTimeout(TIMEOUT)
  if (clock) await page.clock.install({ time: clock })
  await page.goto(server.url)
  return page
}

export const nav = (page) => page.getByRole('navigation', { name: '功能导航' })
export const navItems = (page) => nav(page).getByRole('button').allInnerTexts().then((t) => t.map((s) => s.trim()))
export const currentNavItem = (page) => nav(page).locator('[aria-current="page"]').innerText().then((s) => s.trim())
export const errorBox = (page) => page.locator('.login-form [role="alert"]')

export async function signIn(page, username, password) {
  await page.getByRole('heading', { name: '欢迎登录' }).waitFor()
  await page.getByPlaceholder('3 至 20 位字母、数字或下划线').fill(username)
  await page.getByPlaceholder('请输入密码').fill(password)
  await page.getByRole('button', { name: '登 录' }).click()
}

export async function signOut(page) {
  await page.getByRole('button', { name: '退出登录' }).click()
  await page.getByRole('heading', { name: '欢迎登录' }).waitFor()
}
