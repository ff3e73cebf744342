// Hostile and broken requests against a real serve process: each is answered with a Chinese
// envelope and the process keeps serving.
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import { writeFileSync } from 'node:fs'
import path from 'node:path'
import { call, freshDataDir, ok, removeDir, servedFolder, startServe } from './lib.mjs'

// A POST with full control of the body and its framing. declared sets Content-Length without
// sending that much; chunked sends the body without any length.
function post(server, path, body, { declared, chunked = false, headers = {} } = {}) {
  const h = { Host: `127.0.0.1:${server.port}`, 'X-Hollenby-Token': server.token, 'Content-Type': 'application/json', ...headers }
  if (declared !== undefined) h['Content-Length'] = String(declared)
  else if (!chunked) h['Content-Length'] = String(Buffer.byteLength(body))
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, method: 'POST', path, headers: h, agent: false }, (res) => {
      let text = ''
      res.setEncoding('utf8')
      res.on('data', (d) => { text += d })
      res.on('end', () => { try { resolve({ status: res.statusCode, body: JSON.parse(text) }) } catch { resolve({ status: res.statusCode, text }) } })
    })
    req.on('error', reject)
    req.write(body)
    if (declared === undefined) req.end()  // else: the rest never comes
  })
}

describe('serve mode under bad input', () => {
  const served = servedFolder()

  test('deep nesting, oversize bodies and texts are refused, and serving goes on', async () => {
    const { server } = served
    await ok(server, 'CreateFirstAdmin', 'admin', '管理员', 'admin123')  // so texts reach decoding
    const deep = '['.repeat(70000) + ']'.repeat(70000)
    const cases = [
      { name: 'nested 70,000 deep', path: '/api/call', body: `{"op":"Bootstrap","args":${deep}}`,
        status: 400, error: '调用请求的参数嵌套层数过多，最多 32 层' },
      { name: 'a 5 MiB call without a length', path: '/api/call', chunked: true,
        body: JSON.stringify({ op: 'ListDict', args: ['x'.repeat(5 << 20)] }), status: 413, error: '调用请求过大，最多 4 MB' },
      { name: 'a call declaring 1 GiB', path: '/api/call', body: '{"op":', declared: 1 << 30,
        status: 413, error: '调用请求过大，最多 4 MB' },
      { name: 'an upload declaring 1 GiB', path: '/api/upload', body: 'x', declared: 1 << 30,
        headers: { 'X-Hollenby-File-Name': 'a.png' }, status: 413, error: '附件大小不能超过 5MB' },
      { name: 'a 300 KB text', path: '/api/call', body: JSON.stringify({ op: 'ListDict', args: ['x'.repeat(300000)] }),
        status: 200, error: '操作 ListDict 的参数 dtype 过长，一段文本最多 64 KB' },
      { name: 'an unknown 100 KB name', path: '/api/call', body: JSON.stringify({ op: 'N'.repeat(100000) }),
        status: 200, error: '未知的操作：' + 'N'.repeat(64) + '…' },
    ]
    for (const c of cases) {
      const res = await post(server, c.path, c.body, c)
      assert.deepEqual(res, { status: c.status, body: { ok: false, error: c.error } }, c.name)
    }
    assert.deepEqual(await ok(server, 'ListDict', 'x'.repeat(65536)), [])
  })
})

test('a file that is no database starts serving and says it is damaged', async () => {
  const dataDir = freshDataDir()
  writeFileSync(path.join(dataDir, 'hollenby.db'), 'x'.repeat(8192))
  const server = await startServe({ dataDir })
  try {
    const { body } = await call(server, 'Bootstrap')
    assert.deepEqual(body, { ok: false, error: '本地数据库初始化失败：数据库文件已损坏，无法使用；可用备份文件恢复，备份保存在备份目录：' + path.join(dataDir, 'backup') })
  } finally {
    await server.stop()
    removeDir(dataDir)
  }
})
