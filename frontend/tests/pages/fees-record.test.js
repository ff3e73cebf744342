// The fee record dialog against a fake back end: when a suggestion is asked for and what it
// fills, what a save sends, and an edit that changes the receivable alone.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import FeeRecordDialog from '../../src/pages/fees/FeeRecordDialog.vue'
import { blankPayment, paymentFromRecord } from '../../src/pages/fees/feeForms.js'

const items = [
  { id: 1, name: '物业服务费', method: '按面积', unitPriceCents: 250, cycle: '月' },
  { id: 3, name: '垃圾清运费', method: '按户', unitPriceCents: 12000, cycle: '年' },
]
const rooms = [
  { id: 11, roomText: '1栋1单元101', area: 89.5, owner: '张伟', status: '已入住' },
  { id: 12, roomText: '2栋301', area: 75, owner: '', status: '空置' },
]

let App
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(new Date(2026, 10, 6, 9, 0, 0))
  App = {
    SuggestedReceivable: vi.fn(async (houseId, itemId) => (itemId === 1 ? 22375 : 12000)),
    SaveFeeRecord: vi.fn(async () => 1),
  }
  window.hollenby = { App }
})
afterEach(() => {
  vi.useRealTimers()
  delete window.hollenby
})

function open(form = blankPayment(), extra = {}) {
  return mount(FeeRecordDialog, {
    props: { show: true, seed: { form, ...extra }, items, rooms },
    global: { stubs: { teleport: true } },
  })
}

const field = (w, name) => w.find(`[data-field="${name}"]`)
// happy-dom matches a select's value as text only.
const choose = (w, name, value) => field(w, name).setValue(String(value))
const saveButton = (w) => w.find('.modal-foot .btn-primary')

describe('new record', () => {
  test('item first sets the period and asks nothing; the house then fills both amounts', async () => {
    const w = open()
    await choose(w, 'item', 3)
    await flushPromises()
    expect(field(w, 'period').element.value).toBe('2026')
    expect(App.SuggestedReceivable).not.toHaveBeenCalled()

    await choose(w, 'house', 11)
    await flushPromises()
    expect(App.SuggestedReceivable).toHaveBeenCalledWith(11, 3)
    expect(field(w, 'receivable').element.value).toBe('120.00')
    expect(field(w, 'received').element.value).toBe('120.00')
  })

  test('a typed received amount survives a new suggestion; a typed period does not survive an item choice', async () => {
    const w = open()
    await choose(w, 'house', 11)
    await field(w, 'period').setValue('2026-09')
    await choose(w, 'item', 1)
    await flushPromises()
    expect(field(w, 'period').element.value).toBe('2026-11')
    expect(field(w, 'received').element.value).toBe('223.75')

    await field(w, 'received').setValue(50)
    await choose(w, 'item', 3)
    await flushPromises()
    expect(field(w, 'receivable').element.value).toBe('120.00')
    expect(field(w, 'received').element.value).toBe('50.00')
  })

  test('saving checks the form first, then sends cents and toasts', async () => {
    const w = open()
    await saveButton(w).trigger('click')
    expect(w.find('.error-line').text()).toBe('请选择房屋与收费项目')
    expect(App.SaveFeeRecord).not.toHaveBeenCalled()

    await choose(w, 'house', 12)
    await choose(w, 'item', 3)
    await flushPromises()
    await field(w, 'received').setValue(120.01)
    await saveButton(w).trigger('click')
    expect(w.find('.error-line').text()).toBe('实收金额不能大于应收金额')

    await field(w, 'received').setValue(30.5)
    await field(w, 'method').setValue('现金')
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(App.SaveFeeRecord).toHaveBeenCalledWith({
      id: 0,
      houseId: 12,
      itemId: 3,
      period: '2026',
      receivableCents: 12000,
      receivedCents: 3050,
      payMethod: '现金',
      payDate: '2026-11-06',
      receiptNo: '',
      adjustReason: '',
    })
    expect(w.emitted('saved')).toHaveLength(1)
    expect(w.find('.error-line').exists()).toBe(false)
  })

  test('a refused save keeps the dialog open with the back end text', async () => {
    App.SaveFeeRecord.mockRejectedValueOnce(new Error('该期间费用已登记，请勿重复录入'))
    const w = open({ ...blankPayment(), houseId: 11, itemId: 3, period: '2026', receivableYuan: 120 })
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(w.find('.error-line').text()).toBe('该期间费用已登记，请勿重复录入')
    expect(w.emitted('saved')).toBeUndefined()
  })
})

describe('stored record', () => {
  const record = {
    id: 5,
    houseId: 11,
    itemId: 9,
    period: '2026-10',
    receivableCents: 22375,
    receivedCents: 10000,
    payMethod: '微信',
    payDate: '2026-10-08',
    receiptNo: 'SF202610080001',
    adjustReason: '',
  }

  test('house, item and period are fixed; received, method, date and receipt number read only', async () => {
    const w = open(paymentFromRecord(record), { itemName: '旧停车费', cycle: '季' })
    expect(w.text()).toContain('编辑收费记录')
    expect(field(w, 'reason').attributes('placeholder')).toBe('修改应收金额时必填，例如：空置房按 70% 收取')
    // A disabled item still shows by name, with its cycle's hint.
    const select = field(w, 'item').element
    expect(select.options[select.selectedIndex].textContent).toBe('旧停车费')
    expect(field(w, 'period').attributes('placeholder')).toBe('按季，例如 2026Q4')
    expect(field(w, 'house').attributes('disabled')).toBeDefined()
    expect(field(w, 'item').attributes('disabled')).toBeDefined()
    expect(field(w, 'period').attributes('readonly')).toBeDefined()
    expect(field(w, 'received').attributes('readonly')).toBeDefined()
    expect(field(w, 'received').element.value).toBe('100.00')
    for (const name of ['method', 'payDate', 'receiptNo']) expect(field(w, name).exists(), name).toBe(false)
    expect(App.SuggestedReceivable).not.toHaveBeenCalled()
  })

  test('a new receivable is sent with the stored received amount, method, date and receipt number', async () => {
    const w = open(paymentFromRecord(record), { itemName: '物业服务费', cycle: '月' })
    await field(w, 'receivable').setValue(80)
    await saveButton(w).trigger('click')
    expect(w.find('.error-line').text()).toBe('应收金额不能小于已收金额')
    expect(App.SaveFeeRecord).not.toHaveBeenCalled()

    await field(w, 'receivable').setValue(156.63)
    await field(w, 'reason').setValue('空置房按 70% 收取')
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(App.SaveFeeRecord).toHaveBeenCalledWith({
      id: 5,
      houseId: 11,
      itemId: 9,
      period: '2026-10',
      receivableCents: 15663,
      receivedCents: 10000,
      payMethod: '微信',
      payDate: '2026-10-08',
      receiptNo: 'SF202610080001',
      adjustReason: '空置房按 70% 收取',
    })
    expect(w.emitted('saved')).toHaveLength(1)
  })
})
