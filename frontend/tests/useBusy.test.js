/* eslint-disable vue/one-component-per-file -- a page and its dialogs, as small hosts */
import { beforeEach, describe, expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { provideBusy, useBusy } from '../src/composables/useBusy.js'
import { uiState } from '../src/state.js'
import { resetState } from './helpers.js'

beforeEach(resetState)

// An action the test finishes by hand.
function held() {
  let release
  const action = () => new Promise((resolve) => (release = resolve))
  return { action, release: (v) => release(v) }
}
const failing = () => Promise.reject(new Error('请填写车位编号'))

describe('useBusy', () => {
  test('a second start while one runs is refused; the flag and its name drop after', async () => {
    const { busy, running, run } = useBusy()
    const { action, release } = held()
    const first = run(action, 'check')
    expect([busy.value, running.value]).toEqual([true, 'check'])
    let second = 0
    await expect(run(async () => second++)).resolves.toBeUndefined()
    expect(second).toBe(0)
    release('answer')
    await expect(first).resolves.toBe('answer')
    expect([busy.value, running.value]).toEqual([false, ''])
  })

  test.each([
    // report, what a failure resolves to, the error line, the toast
    ['line', false, '请填写车位编号', null],
    ['toast', false, '', { message: '请填写车位编号', type: 'error' }],
    ['export', false, '', { message: '请填写车位编号', type: 'error' }],
  ])('report %s: a failure resolves %s and shows where it belongs', async (report, resolved, line, toast) => {
    const { busy, error, run } = useBusy({ report: /** @type {any} */ (report) })
    await expect(run(failing)).resolves.toBe(resolved)
    expect(error.value).toBe(line)
    if (toast) expect(uiState.toast).toMatchObject(toast)
    else expect(uiState.toast).toBeNull()
    expect(busy.value).toBe(false)
    await expect(run(async () => '')).resolves.toBe(true)
    expect(error.value).toBe('')
  })

  test('without a report a failure rejects run and still drops the flag', async () => {
    const { busy, run } = useBusy()
    await expect(run(failing)).rejects.toThrow('请填写车位编号')
    expect(busy.value).toBe(false)
  })

  test('an export shows the saved path, nothing for a cancelled save dialog', async () => {
    const { run } = useBusy({ report: 'export' })
    await run(async () => '')
    expect(uiState.toast).toBeNull()
    await run(async () => '/home/office/房屋档案.xlsx')
    expect(uiState.toast).toMatchObject({ message: '已导出到 /home/office/房屋档案.xlsx', type: 'success' })
  })

  test('shared: the dialogs under one page refuse while any of them runs; a lone one has its own', async () => {
    const flags = []
    const Dialog = defineComponent({
      setup() {
        flags.push(useBusy({ shared: true, report: 'line' }))
        return () => h('div')
      },
    })
    const Page = defineComponent({
      setup() {
        provideBusy()
        return () => [h(Dialog), h(Dialog)]
      },
    })
    mount(Page)
    mount(Dialog)
    const [a, b, lone] = flags
    const { action, release } = held()
    const first = a.run(action)
    expect(b.busy.value).toBe(true)
    await expect(b.run(async () => {})).resolves.toBe(false)
    expect(lone.busy.value).toBe(false)
    await expect(lone.run(async () => {})).resolves.toBe(true)
    release()
    await expect(first).resolves.toBe(true)
    expect(b.busy.value).toBe(false)
  })
})
