import { afterEach, describe, expect, test } from 'vitest'
import { callApp } from '../src/bridge.js'
import { Login } from '../src/api/user.js'
import { FinishWorkOrder } from '../src/api/workorder.js'

const MISSING = '客户端接口未就绪，请通过筑邻桌面客户端运行'

afterEach(() => {
  delete window.hollenby
})

describe('callApp', () => {
  test('fails at once when the binding or the operation is missing', async () => {
    await expect(callApp('Bootstrap')).rejects.toThrow(MISSING)
    window.hollenby = {}
    await expect(callApp('Bootstrap')).rejects.toThrow(MISSING)
    window.hollenby = { App: { Login: 'not a function' } }
    await expect(callApp('Login')).rejects.toThrow(MISSING)
    await expect(callApp('Bootstrap')).rejects.toThrow(MISSING)
  })

  test('looks the binding up at call time and passes the named arguments in the table order', async () => {
    const calls = []
    const record = (answer) =>
      function (...args) {
        calls.push({ self: this, args })
        return Promise.resolve(answer)
      }
    window.hollenby = { App: { Login: record({ id: 7 }), FinishWorkOrder: record(null) } }
    await expect(Login({ password: 'secret', username: 'admin' })).resolves.toEqual({ id: 7 })
    await expect(
      FinishWorkOrder({ finishTime: '2026-11-06 10:00:00', materials: '水管', result: '已修复', id: 3 }),
    ).resolves.toBeNull()
    expect(calls).toEqual([
      { self: window.hollenby.App, args: ['admin', 'secret'] },
      { self: window.hollenby.App, args: [3, '已修复', '水管', '2026-11-06 10:00:00'] },
    ])
  })

  test.each([
    ['an Error', new Error('账号或密码不正确'), '账号或密码不正确'],
    ['a text', '登录状态已失效，请重新登录', '登录状态已失效，请重新登录'],
    ['a number', 42, '42'],
    ['an object with a message', { message: 'Error: 原密码不正确' }, '原密码不正确'],
    ['an "Error:" prefix', 'Error:   当前账号没有该功能的访问权限', '当前账号没有该功能的访问权限'],
    ['an Error whose message is only the prefix', new Error('Error: '), '操作失败'],
    ['undefined', undefined, '操作失败'],
    ['null', null, '操作失败'],
    ['an empty text', '', '操作失败'],
    ['a plain object', { code: 3 }, '操作失败'],
  ])('a rejection with %s becomes a text error', async (_, reason, text) => {
    window.hollenby = { App: { SaveHouse: () => Promise.reject(reason) } }
    const error = await callApp('SaveHouse', {}).catch((e) => e)
    expect(error).toBeInstanceOf(Error)
    expect(error.message).toBe(text)
  })

  test('an operation that throws before returning a promise is caught the same way', async () => {
    window.hollenby = {
      App: {
        Logout: () => {
          throw new Error('Error: boom')
        },
      },
    }
    await expect(callApp('Logout')).rejects.toThrow(/^boom$/)
  })

  test('only "Error:" at the very start is removed', async () => {
    window.hollenby = { App: { X: () => Promise.reject('保存失败：Error: disk full') } }
    await expect(callApp('X')).rejects.toThrow('保存失败：Error: disk full')
  })

  test.each([
    ['NotFound', 'NotFound'],
    ['Internal', 'Internal'],
    ['a code the back end does not send', 'Gone'],
    ['none', undefined],
  ])('the error keeps the back end code (%s)', async (_, code) => {
    const reason = Object.assign(new Error('该记录不存在或已被删除'), code ? { code } : {})
    window.hollenby = { App: { DeleteHouse: () => Promise.reject(reason) } }
    const error = await callApp('DeleteHouse', 1).catch((e) => e)
    expect(error.message).toBe('该记录不存在或已被删除')
    expect(error.code).toBe(code === 'Gone' ? undefined : code)
  })

  test('a missing binding has no code', async () => {
    const error = await callApp('Bootstrap').catch((e) => e)
    expect(error.message).toBe(MISSING)
    expect(error.code).toBeUndefined()
  })
})
