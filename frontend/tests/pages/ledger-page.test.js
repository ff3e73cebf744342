// The ledger page against a fake back end: categories, the kind switch, the summary strip,
// the save argument and read-only controls.
import { afterEach, beforeEach, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Ledger from '../../src/pages/Ledger.vue'
import { uiState, answerConfirm } from '../../src/state.js'
import { button, fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const dict = (dtype, values) =>
  values.map((value, i) => ({ id: i, dtype, value, sort: i, enabled: value !== '停用项' }))
const entry = {
  id: 4,
  date: '2026-11-05',
  kind: '支出',
  category: '维修材料',
  amountCents: 12340,
  counterpart: '五金店',
  handler: '会计乙',
  remark: '',
  attachment: '',
  createdAt: '',
}

let calls
let handlers
beforeEach(() => {
  resetState()
  handlers = {
    ListDict: (type) =>
      type === '收入分类' ? dict(type, ['停车费收入', '其他', '停用项']) : dict(type, ['人员工资', '其他']),
    ListLedger: () => ({
      list: [entry],
      total: 1,
      summary: { incomeCents: 0, expenseCents: 12340, balanceCents: -12340, count: 1 },
    }),
    SaveLedger: () => null,
  }
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  answerConfirm(false)
  delete window.hollenby
})

const open = (user) => mountPage(Ledger, user)

test('summary, signed amounts and one filter entry per category', async () => {
  const w = await open(users.admin)
  expect(w.findAll('[data-summary="ledger"] .summary-value').map((v) => v.text())).toEqual([
    '¥0.00',
    '¥123.40',
    '¥-123.40',
    '1条',
  ])
  expect(w.find('[data-sum="balance"]').classes()).toContain('text-red')
  expect(w.find('[data-table="ledger"] td.amount').text()).toBe('-¥123.40')
  const options = w
    .find('[data-filter="category"]')
    .findAll('option')
    .map((o) => o.text())
  expect(options).toEqual(['全部分类', '停车费收入', '其他', '人员工资'])
})

test('a new entry starts as income with the first category and the signed-in handler; the kind switch replaces the category', async () => {
  const w = await open(users.admin)
  await button(w, '新增收支').trigger('click')
  const d = () => w.find('.modal') // looked up again after each render
  expect(d().find('[data-field="category"]').element.value).toBe('停车费收入')
  expect(d().find('[data-field="handler"]').element.value).toBe('王经理')
  await d().find('[data-field="kind"]').setValue('支出')
  expect(d().find('[data-field="category"]').element.value).toBe('人员工资')
  await button(d(), '保存').trigger('click')
  expect(d().find('.error-line').text()).toBe('金额必须大于 0')
  await d().find('[data-field="amount"]').setValue('0.1')
  await button(d(), '保存').trigger('click')
  await flushPromises()
  expect(calls.find((c) => c[0] === 'SaveLedger')[1]).toMatchObject({
    id: 0,
    kind: '支出',
    category: '人员工资',
    amountCents: 10,
    handler: '王经理',
    attachment: '',
  })
  expect(uiState.toast.message).toBe('收支记录已新增')
  expect(calls.filter((c) => c[0] === 'ListLedger')).toHaveLength(2)
})

test('editing keeps the stored kind and category; a read-only user sees 只读', async () => {
  const w = await open(users.admin)
  await button(w, '编辑').trigger('click')
  const d = () => w.find('.modal') // looked up again after each render
  expect(d().find('[data-field="category"]').element.value).toBe('维修材料') // no longer offered, still kept
  expect(d().find('[data-field="amount"]').element.value).toBe('123.40')
  w.unmount()
  const ro = await open({ ...users.staff, perms: 'ledger' })
  expect(button(ro, '新增收支')).toBeUndefined()
  expect(ro.find('.read-only').text()).toBe('只读')
})
