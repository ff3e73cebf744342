// What the user waits for: each of the twelve pages in headless Chromium through serve mode,
// from the sidebar click to its first row on screen (a table row with text, or the
// dashboard's first line), on a data folder the benchmark kept (`hollenby_bench --keep 1`).
//
//   node bench/page_open.mjs --data /tmp/hollenby-bench-N [--runs 5]
import { launchChromium, startServe } from '../tests/e2e/lib.mjs'

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name)
  return i > 0 ? process.argv[i + 1] : fallback
}
const dataDir = arg('--data', '')
const runs = Number(arg('--runs', '5'))
if (!dataDir) {
  console.error('usage: node bench/page_open.mjs --data DIR [--runs N]')
  process.exit(2)
}

const pages = ['首页看板', '房屋业主档案', '物业费收缴', '停车管理', '报修工单', '访客登记',
  '收支台账', '公告通知', '统计报表', '账号管理', '系统设置', '操作日志']

const server = await startServe({ dataDir })
const browser = await launchChromium()
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: 'zh-CN' })
  const page = await context.newPage()
  page.setDefaultTimeout(60000)
  await page.goto(server.url)
  await page.getByPlaceholder('3 至 20 位字母、数字或下划线').fill('admin')
  await page.getByPlaceholder('请输入密码').fill('admin123')
  await page.getByRole('button', { name: '登 录' }).click()
  await page.getByRole('navigation', { name: '功能导航' }).waitFor()

  // In the page: click the sidebar entry, then look for the first row on every frame.
  const open = (label) => page.evaluate((label) => {
    const nav = document.querySelector('nav[aria-label="功能导航"]')
    const button = [...nav.querySelectorAll('button')].find((b) => b.textContent.trim() === label)
    const main = () => document.querySelector('main') ?? document.body
    const shown = () => {
      const heading = [...main().querySelectorAll('h1, h2')].some((h) => h.textContent.includes(label === '首页看板' ? '' : label))
      if (!heading) return false
      // The settings page opens on its form: its first field filled is its first row.
      if (label === '系统设置') return [...main().querySelectorAll('input')].some((i) => i.value !== '')
      const rows = main().querySelectorAll('table tbody tr, .dash-line')
      for (const r of rows) {
        if (r.querySelector('.skeleton') || r.closest('[aria-busy="true"]')) continue
        if (r.textContent.trim() !== '') return true
      }
      return false
    }
    return new Promise((resolve) => {
      const t0 = performance.now()
      button.click()
      // A page that shows no row within 5 s is reported as such (-1).
      const check = () => {
        const t = performance.now() - t0
        if (shown()) resolve(t)
        else if (t > 5000) resolve(-1)
        else requestAnimationFrame(check)
      }
      requestAnimationFrame(check)
    })
  }, label)

  const times = Object.fromEntries(pages.map((p) => [p, []]))
  for (let run = 0; run < runs; ++run) {
    for (const label of pages) {
      const t = await open(label)
      if (run === 0) console.log(`  ${label}: ${t < 0 ? 'no row within 5 s' : t.toFixed(0) + ' ms'}`)
      times[label].push(t)
    }
  }
  console.log(`page open, sidebar click to first row (${runs} runs; best / median ms)`)
  for (const label of pages) {
    const t = times[label].sort((a, b) => a - b)
    console.log(`${label.padEnd(8, '　')} ${t[0].toFixed(0).padStart(6)} ${t[Math.floor(t.length / 2)].toFixed(0).padStart(6)}`)
  }
  await context.close()
} finally {
  await browser.close()
  await server.stop()
}
