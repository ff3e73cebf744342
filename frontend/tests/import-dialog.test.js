import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ImportDialog from '../src/components/ImportDialog.vue'
import { fakeApp, resetState } from './helpers.js'

beforeEach(() => {
  resetState()
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
  delete window.hollenby
  document.body.innerHTML = ''
})

const result = { rows: 30000, created: 30000, skipped: 0, errorCount: 0, stored: false, errors: [] }

test('a check shows the rows done of the sheet while it runs, then its counts', async () => {
  let finish
  let figures = { phase: 'check', done: 0, total: 0 }
  const calls = fakeApp({
    ChooseImportFile: () => ({ file: 'k.xlsx', name: '房屋.xlsx' }),
    ImportHouses: () => new Promise((resolve) => (finish = resolve)),
    GetImportProgress: () => figures,
  })
  mount(ImportDialog, { props: { show: true, kind: 'houses' }, attachTo: document.body })
  document.querySelector('[data-action=choose]').click()
  await flushPromises()
  const progress = () => document.querySelector('[data-field=progress]')
  expect(progress().textContent).toBe('检查中…') // no figure yet
  expect(progress().querySelector('.import-bar.waiting')).not.toBeNull()

  figures = { phase: 'check', done: 12000, total: 30000 }
  await vi.advanceTimersByTimeAsync(300)
  const texts = [...progress().querySelectorAll('.import-progress-text span')].map((e) => e.textContent)
  expect(texts).toEqual(['检查中…', '12,000 / 30,000 行'])
  expect(progress().querySelector('.import-bar-fill').style.width).toBe('40%')
  expect(document.querySelector('[data-action=confirm-import]').disabled).toBe(true)

  // a sheet that declares no size: the rows done alone, the bar still waiting
  figures = { phase: 'check', done: 13000, total: 0 }
  await vi.advanceTimersByTimeAsync(300)
  expect([...progress().querySelectorAll('.import-progress-text span')].map((e) => e.textContent)).toEqual([
    '检查中…',
    '13,000 行',
  ])
  expect(progress().querySelector('.import-bar.waiting')).not.toBeNull()

  finish(result)
  await flushPromises()
  expect(progress()).toBeNull()
  const polls = calls.filter((c) => c[0] === 'GetImportProgress').length
  await vi.advanceTimersByTimeAsync(3000)
  expect(calls.filter((c) => c[0] === 'GetImportProgress').length).toBe(polls) // polling stopped
  expect(document.querySelector('[data-field=result]').textContent).toContain('可新增 30,000 条')
  expect(calls.find((c) => c[0] === 'ImportHouses')).toEqual(['ImportHouses', 'k.xlsx', '房屋.xlsx', true])
})

test('the refusal of a second import is shown as the error line', async () => {
  fakeApp({
    ChooseImportFile: () => ({ file: 'k.xlsx', name: '房屋.xlsx' }),
    ImportHouses: () => {
      throw new Error('已有导入正在进行，请等待其完成后再试')
    },
    GetImportProgress: () => ({ phase: 'import', done: 1, total: 2 }),
  })
  mount(ImportDialog, { props: { show: true, kind: 'houses' }, attachTo: document.body })
  document.querySelector('[data-action=choose]').click()
  await flushPromises()
  expect(document.querySelector('.modal-body').textContent).toContain('已有导入正在进行，请等待其完成后再试')
  expect(document.querySelector('[data-field=progress]')).toBeNull()
})

test("a check's notes say which row was the header and which columns were passed over", async () => {
  fakeApp({
    ChooseImportFile: () => ({ file: 'k.xlsx', name: '房屋.xlsx' }),
    ImportHouses: () => ({ ...result, notes: ['表头：第 2 行', '未识别的列：车位（已忽略）'] }),
    GetImportProgress: () => ({ phase: '', done: 0, total: 0 }),
  })
  mount(ImportDialog, { props: { show: true, kind: 'houses' }, attachTo: document.body })
  document.querySelector('[data-action=choose]').click()
  await flushPromises()
  const notes = [...document.querySelectorAll('[data-field=notes] li')]
  expect(notes.map((n) => n.textContent)).toEqual(['表头：第 2 行', '未识别的列：车位（已忽略）'])
  expect(notes.map((n) => n.classList.contains('warn'))).toEqual([false, true])
})
