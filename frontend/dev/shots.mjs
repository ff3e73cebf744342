// Screenshots of the main screens against the mock back end, for looking at the layout:
//   node dev/shots.mjs [outDir]
// Needs Debian's chromium on PATH. Not a test: it asserts nothing.
import { mkdirSync } from 'node:fs'
import { execSync } from 'node:child_process'
import { createServer } from 'vite'
import { chromium } from 'playwright-core'

const out = process.argv[2] || '/tmp/hollenby-shots'
mkdirSync(out, { recursive: true })

const server = await createServer({ server: { port: 0, host: '127.0.0.1' }, logLevel: 'error' })
await server.listen()
const base = server.resolvedUrls.local[0]
const browser = await chromium.launch({
  executablePath: execSync('command -v chromium').toString().trim(),
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
})

async function shot(name, query, size, act) {
  const page = await browser.newPage({ viewport: size })
  await page.goto(`${base}?mock&delay=20&${query}`)
  await page.waitForSelector('.login-screen, .boot-error, .app-shell')
  if (act) await act(page)
  await page.waitForTimeout(250)
  await page.screenshot({ path: `${out}/${name}-${size.width}.png` })
  await page.close()
}

async function signIn(page, username) {
  await page.fill('input[name=username]', username)
  await page.fill('input[name=password]', '123456')
  await page.click('.login-submit')
  await page.waitForSelector('.app-shell')
}

const sizes = [
  { width: 1280, height: 820 },
  { width: 1120, height: 700 },
]
for (const size of sizes) {
  await shot('login', '', size)
  await shot('first-run', 'users=0', size, async (p) => {
    await p.fill('input[name=username]', 'admin')
    await p.click('.login-submit')
  })
  await shot('boot-error', 'boot=fail', size)
  await shot('shell-admin', '', size, (p) => signIn(p, 'admin'))
  await shot('shell-engineer', '', size, (p) => signIn(p, 'engineer'))
  await shot('shell-staff', '', size, (p) => signIn(p, 'staff'))
  await shot('password', '', size, async (p) => {
    await signIn(p, 'admin')
    await p.click('[aria-label=修改密码]')
    await p.fill('input[placeholder=请输入原密码]', '123456')
    await p.click('.modal-foot .btn-primary')
  })
  await shot('confirm', '', size, async (p) => {
    await signIn(p, 'admin')
    await p.evaluate(() => {
      window.__hollenbyDev.askConfirm('确定删除房屋「3栋2单元1801」吗？删除后不可恢复。', '删除房屋', true, '删除')
    })
  })
  await shot('toast', '', size, async (p) => {
    await signIn(p, 'cashier')
    await p.evaluate(() => window.__hollenbyDev.showToast('当前账号仅有查询权限，不能修改数据', 'error'))
  })
}
await shot('narrow-login', '', { width: 880, height: 700 })
await shot('narrow-shell', '', { width: 880, height: 700 }, (p) => signIn(p, 'admin'))

await browser.close()
await server.close()
console.log(`screenshots in ${out}`)
