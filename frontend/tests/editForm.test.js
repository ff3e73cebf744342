// The edit dialogs' shared flow (useEditForm), through the fee item dialog: each opening
// refills the form from a blank record and the one edited, the page's check runs before any
// call, a refusal keeps the dialog with its error line, a save toasts by new or edited.
import { afterEach, beforeEach, expect, test } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import FeeItemDialog from '../src/pages/settings/FeeItemDialog.vue'
import { uiState } from '../src/state.js'
import { fakeApp, resetState } from './helpers.js'

let calls
let refuse
let code
beforeEach(() => {
  resetState()
  refuse = ''
  code = undefined
  calls = fakeApp({
    SaveFeeItem: () => {
      if (refuse) throw Object.assign(new Error(refuse), { code })
      return 7
    },
  })
})
afterEach(() => {
  delete window.hollenby
})

const field = (w, name) => w.find(`[data-field="${name}"]`)
const line = (w) => (w.find('.error-line').exists() ? w.find('.error-line').text().trim() : '')
const save = async (w) => {
  await w
    .findAll('button')
    .find((b) => b.text() === '保存')
    .trigger('click')
  await flushPromises()
}

test('opening, the check, a refusal and the two toasts', async () => {
  const w = mount(FeeItemDialog, {
    props: {
      show: true,
      item: { id: 3, name: '', method: '固定金额', cycle: '季', price: 50, enabled: false, remark: '旧备注' },
    },
    global: { stubs: { teleport: true } },
  })
  await flushPromises()
  expect(field(w, 'method').element.value).toBe('固定金额')

  await save(w)
  expect(line(w)).toBe('请填写收费项目名称')
  expect(calls).toHaveLength(0)

  refuse = '收费项目名称已存在'
  await field(w, 'name').setValue('电梯费')
  await save(w)
  expect(line(w)).toBe('收费项目名称已存在')
  expect(w.emitted('saved')).toBeUndefined()
  expect(uiState.toast).toBeNull()

  refuse = ''
  await save(w)
  expect(calls.at(-1)[1]).toMatchObject({ id: 3, name: '电梯费', unitPriceCents: 5000 })
  expect(uiState.toast.message).toBe('收费项目已更新')
  expect(w.emitted('saved')).toHaveLength(1)

  // Closed and opened for a new item: the last record's values and the error line are gone.
  refuse = '收费项目名称已存在'
  await save(w)
  await w.setProps({ show: false })
  await w.setProps({ show: true, item: null })
  expect(line(w)).toBe('')
  expect(field(w, 'name').element.value).toBe('')
  expect(field(w, 'method').element.value).toBe('按面积')
  expect(field(w, 'remark').element.value).toBe('')
  refuse = ''
  await field(w, 'name').setValue('绿化费')
  await save(w)
  expect(calls.at(-1)[1]).toMatchObject({ id: 0, name: '绿化费' })
  expect(uiState.toast.message).toBe('收费项目已新增')
})

test('an edit of a record removed meanwhile (NotFound) closes with the message, so the page reloads', async () => {
  const item = { id: 3, name: '电梯费', method: '固定金额', cycle: '季', price: 50, enabled: true, remark: '' }
  const w = mount(FeeItemDialog, { props: { show: true, item }, global: { stubs: { teleport: true } } })
  await flushPromises()
  refuse = '收费项目不存在'
  code = 'NotFound'
  await save(w)
  expect(w.emitted('saved')).toHaveLength(1)
  expect(uiState.toast).toMatchObject({ message: '收费项目不存在', type: 'error' })
  expect(line(w)).toBe('')

  // A new record answered NotFound (a choice it names is gone) keeps the dialog and its line.
  await w.setProps({ show: false })
  await w.setProps({ show: true, item: null })
  await field(w, 'name').setValue('绿化费')
  await save(w)
  expect(w.emitted('saved')).toHaveLength(1)
  expect(line(w)).toBe('收费项目不存在')
})
