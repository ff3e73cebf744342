// The settings page against a fake back end: what is saved is what was loaded and stored.
import { afterEach, beforeEach, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Settings from '../../src/pages/Settings.vue'
import { uiState, answerConfirm } from '../../src/state.js'
import { fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const stored = {
  communityName: '阳光花园',
  companyName: '某物业',
  urgeDays: 7,
  defaultCycle: '月',
  receiptTitle: '',
  receiptPrefix: 'SF',
}

let calls
let handlers
beforeEach(() => {
  resetState()
  handlers = {
    GetSettings: () => ({ ...stored }),
    SaveSettings: (s) => Object.assign(stored, s),
    ListFeeItems: () => [],
    ListDict: () => [],
  }
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  answerConfirm(false)
  delete window.hollenby
})

const open = () => mountPage(Settings, users.admin)
const saveButton = (w) => w.find('[data-action="save-settings"]')

test('a failed load keeps the save button disabled, so blank fields never overwrite the stored names', async () => {
  handlers.GetSettings = () => {
    throw new Error('读取失败')
  }
  const w = await open()
  expect(uiState.toast.message).toBe('读取失败')
  expect(saveButton(w).attributes('disabled')).toBeDefined()
  await saveButton(w).trigger('click')
  expect(calls.some((c) => c[0] === 'SaveSettings')).toBe(false)

  handlers.GetSettings = () => ({ ...stored })
  await w
    .findAll('button')
    .find((b) => b.text() === '重新读取')
    .trigger('click')
  await flushPromises()
  expect(saveButton(w).attributes('disabled')).toBeUndefined()
  expect(w.find('[data-field="communityName"]').element.value).toBe('阳光花园')
})

test('urge days outside 0 to 90 are refused; a save reloads what the back end stored', async () => {
  const w = await open()
  const days = w.find('[data-field="urgeDays"]')
  expect(days.attributes('max')).toBe('90')
  for (const bad of ['120', '-1', '2.5', '']) {
    await days.setValue(bad)
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(uiState.toast.message).toBe('欠费提醒天数需为 0 至 90 之间的整数')
  }
  expect(calls.some((c) => c[0] === 'SaveSettings')).toBe(false)

  // the back end keeps its own value: the form shows it after the save
  handlers.SaveSettings = (s) => Object.assign(stored, s, { companyName: '存储的名称' })
  await days.setValue('90')
  await saveButton(w).trigger('click')
  await flushPromises()
  expect(calls.find((c) => c[0] === 'SaveSettings')[1]).toMatchObject({ urgeDays: 90, communityName: '阳光花园' })
  expect(uiState.toast.message).toBe('系统设置已保存')
  expect(calls.filter((c) => c[0] === 'GetSettings')).toHaveLength(2)
  expect(w.find('[data-field="companyName"]').element.value).toBe('存储的名称')
})
