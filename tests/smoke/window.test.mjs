// The real desktop window, driven through WebKitWebDriver under an Xvfb this test starts
// and stops itself: first-run sign-in, the window's title and size, and a screenshot of
// the shell.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import net from 'node:net'
import path from 'node:path'
import { binary, exited, findOnPath, freshDataDir, removeDir, root } from '../e2e/lib.mjs'
import { decodePng } from './png.mjs'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

async function waitFor(what, fn, ms = 20000) {
  const deadline = Date.now() + ms
  let last
  for (;;) {
    try {
      const v = await fn()
      if (v) return v
    } catch (e) {
      last = e
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? ': ' + last.message : ''}`)
    await new Promise((r) => setTimeout(r, 100))
  }
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer()
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address()
      s.close(() => resolve(port))
    })
  })
}

// Starts Xvfb on the first free display it finds; resolves {proc, display}.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    })
    let text = ''
    proc.stdio[3].on('data', (d) => {
      text += d
      if (text.includes('\n')) resolve({ proc, display: ':' + text.trim() })
    })
    proc.on('error', reject)
    proc.on('exit', (code) => reject(new Error('Xvfb exited with ' + code)))
  })
}

let xvfb, driver, driverUrl, session, dataDir
const answers = () => path.join(dataDir, 'dialog-answers')
const env = () => ({
  ...process.env, DISPLAY: xvfb.display, HOLLENBY_DATA_DIR: dataDir, GDK_BACKEND: 'x11',
  HOLLENBY_DIALOG_ANSWERS: answers(),
})

async function wd(method, p, body) {
  const res = await fetch(driverUrl + p, {
    method, headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const json = await res.json()
  if (!res.ok) throw new Error(`${method} ${p}: ${JSON.stringify(json.value)}`)
  return json.value
}
const s = (p) => `/session/${session}${p}`
const find = async (css) => (await wd('POST', s('/element'), { using: 'css selector', value: css }))[ELEMENT]
const findText = async (tag, text) =>
  (await wd('POST', s('/element'), { using: 'xpath', value: `//${tag}[normalize-space(.)='${text}']` }))[ELEMENT]
const type = async (css, text) => wd('POST', s(`/element/${await find(css)}/value`), { text })
const bodyText = () => wd('POST', s('/execute/sync'), { script: 'return document.body.innerText', args: [] })

before(async () => {
  for (const tool of ['Xvfb', 'WebKitWebDriver', 'xwininfo'])
    assert.ok(findOnPath(tool), `${tool} on PATH (scripts/deps.sh installs it)`)
  dataDir = freshDataDir('hollenby-smoke-')
  xvfb = await startXvfb()
  const port = await freePort()
  driverUrl = `http://127.0.0.1:${port}`
  driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: env(), stdio: 'ignore' })
  await waitFor('WebKitWebDriver', async () => (await wd('GET', '/status')).ready)
  const created = await wd('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
  })
  session = created.sessionId
})

after(async () => {
  if (session) await wd('DELETE', s('')).catch(() => {})
  driver?.kill('SIGTERM')
  if (driver) await exited(driver).catch(() => {})
  xvfb?.proc.kill('SIGTERM')
  if (xvfb) await exited(xvfb.proc).catch(() => {})
  if (dataDir) removeDir(dataDir)
})

test('first run signs in and shows the shell in a 1280 x 820 window', async () => {
  await waitFor('the first-run form', async () => (await bodyText()).includes('创建管理员账号'))
  await type('input[placeholder="例如：张经理"]', '张经理')
  await type('input[placeholder="3 至 20 位字母、数字或下划线"]', 'admin')
  await type('input[placeholder="请输入密码"]', 'secret123')
  await type('input[placeholder="请再次输入密码"]', 'secret123')
  await wd('POST', s(`/element/${await findText('button', '创建并进入系统')}/click`), {})
  await waitFor('the shell', async () => (await bodyText()).includes('首页看板'))

  assert.equal(await wd('GET', s('/title')), '筑邻 Hollenby')
  const rect = await wd('GET', s('/window/rect'))
  assert.deepEqual([rect.width, rect.height], [1280, 820])

  // The native window as the X server sees it: its title and its size.
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { env: { ...env(), LANG: 'C.UTF-8' } }).toString()
  const own = tree.split('\n').filter((l) => l.includes('"筑邻 Hollenby"'))
  assert.equal(own.length, 1, tree)
  assert.match(own[0], /\s1280x820\+/)

  const png = Buffer.from(await wd('GET', s('/screenshot')), 'base64')
  const outDir = path.join(process.env.HOLLENBY_SMOKE_OUT || path.join(root, 'build'), 'smoke')
  if (existsSync(path.dirname(outDir))) {
    mkdirSync(outDir, { recursive: true })
    writeFileSync(path.join(outDir, 'shell.png'), png)
  }
  const shot = decodePng(png)
  assert.deepEqual([shot.width, shot.height], [1280, 820])
  const near = (actual, hex, where) => {
    const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16))
    assert.ok(actual.every((v, i) => Math.abs(v - want[i]) <= 3), `${where}: ${actual} vs ${hex}`)
  }
  near(shot.at(640, 2), '#ffffff', 'header')
  near(shot.at(8, 500), '#e9ebef', 'sidebar')
  near(shot.at(700, 600), '#f4f6f9', 'main region')
  near(shot.at(640, 818), '#ffffff', 'footer')
})

test('every desktop call is answered, and dialogs answer from the script', async () => {
  writeFileSync(answers(), `${path.join(dataDir, 'fee-items')}\n\n`)
  const outcome = await wd('POST', s('/execute/async'), {
    script: `const done = arguments[arguments.length - 1];
      const h = window.webkit.messageHandlers.hollenby;
      const App = window.hollenby.App;
      const why = (p) => p.then((r) => ['resolved', r], (e) => [e instanceof Error ? 'Error' : 'other', e.message]);
      Promise.all([
        h.postMessage(JSON.stringify({ op: 'NoSuchOperation', args: [] })),
        h.postMessage('not json'),
        h.postMessage(42),
        why(App.ListUsers({ page: 1, size: 20 }).then((r) => r.total)),
        why(App.ListUsers('not a query')),
        // One after the other: concurrent calls would race for the answers' order.
        why(App.ExportFeeItems()).then(async (first) => [first, await why(App.ExportFeeItems())]),
      ]).then((r) => done([...r.slice(0, 5), ...r[5]]), (e) => done('failed: ' + e));`,
    args: [],
  })
  assert.equal(JSON.parse(outcome[0]).error, '未知的操作：NoSuchOperation')
  assert.equal(JSON.parse(outcome[1]).ok, false)
  assert.equal(JSON.parse(outcome[2]).ok, false)
  assert.deepEqual(outcome[3], ['resolved', 1])
  assert.equal(outcome[4][0], 'Error')
  assert.match(outcome[4][1], /ListUsers/)
  const saved = path.join(dataDir, 'fee-items.xlsx')
  assert.deepEqual(outcome.slice(5), [['resolved', saved], ['resolved', '']], 'a path, then an empty line: cancel')
  assert.equal(readFileSync(saved).subarray(0, 2).toString(), 'PK')
})

test('closing the window runs the shut-down hook', async () => {
  await wd('DELETE', s(''))
  session = null
  // The window is gone and the database was closed: no write-ahead log is left behind.
  await waitFor('the window to close', async () => {
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { env: { ...env(), LANG: 'C.UTF-8' } }).toString()
    return !tree.includes('"筑邻 Hollenby"')
  })
  await waitFor('the database to close', async () => !existsSync(path.join(dataDir, 'hollenby.db-wal')))
  assert.ok(existsSync(path.join(dataDir, 'hollenby.db')))
})
