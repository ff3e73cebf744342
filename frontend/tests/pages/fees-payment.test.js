// The payment dialog ("收款") against a fake back end: which owing items start ticked, the
// default amounts and the total, the refusals before anything is sent, and what is recorded.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import PaymentDialog from '../../src/pages/fees/PaymentDialog.vue'
import { checkCollect, collectTotal, payLines, paymentInput, receiptRange } from '../../src/pages/fees/paymentForms.js'

const owing = [
  {
    id: 31,
    houseId: 11,
    itemName: '物业费',
    period: '2026-10',
    receivableCents: 50000,
    receivedCents: 30000,
    arrearsCents: 20000,
  },
  {
    id: 32,
    houseId: 11,
    itemName: '物业费',
    period: '2026-11',
    receivableCents: 50000,
    receivedCents: 0,
    arrearsCents: 50000,
  },
  {
    id: 33,
    houseId: 11,
    itemName: '停车费',
    period: '2026-11',
    receivableCents: 15050,
    receivedCents: 0,
    arrearsCents: 15050,
  },
]

let App
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(new Date(2026, 11, 6, 9, 0, 0))
  App = {
    ListOwingFees: vi.fn(async () => owing),
    RecordPayment: vi.fn(async (input) => ({
      id: 7,
      receiptNo: 'SF202612060001',
      amountCents: 20000,
      houseId: input.houseId,
    })),
  }
  window.hollenby = { App }
})
afterEach(() => {
  vi.useRealTimers()
  delete window.hollenby
})

async function open(feeIds) {
  const w = mount(PaymentDialog, {
    props: { show: true, target: { houseId: 11, roomText: '1栋1单元101', ownerName: '张伟', feeIds } },
    global: { stubs: { teleport: true } },
  })
  await flushPromises()
  return w
}

const row = (w, feeId) => w.find(`[data-table="pay-lines"] [data-fee="${feeId}"]`)
const ticks = (w) => w.findAll('[data-tick]').map((t) => /** @type {HTMLInputElement} */ (t.element).checked)
const amount = (w, feeId) => row(w, feeId).find('[data-amount]')
const total = (w) => w.find('[data-pay-total] strong').text()
const save = (w) => w.find('.modal-foot .btn-primary').trigger('click')

describe('opening', () => {
  test('收款 ticks the item clicked; each amount defaults to what it owes', async () => {
    const w = await open([32])
    expect(App.ListOwingFees).toHaveBeenCalledWith(11)
    expect(ticks(w)).toEqual([false, true, false])
    expect(owing.map((r) => amount(w, r.id).element.value)).toEqual(['200.00', '500.00', '150.50'])
    expect(amount(w, 31).attributes('disabled')).toBeDefined()
    expect(total(w)).toBe('¥500.00')
    expect(w.find('[data-pay-total]').text()).toContain('（1 项）')
    expect(w.find('[data-field="payDate"]').element.value).toBe('2026-12-06')
    expect(w.text()).toContain('1栋1单元101 · 张伟')
  })

  test('整户收款 ticks every item; the header tick clears and sets them all', async () => {
    const w = await open(null)
    expect(ticks(w)).toEqual([true, true, true])
    expect(total(w)).toBe('¥850.50')
    await w.find('[data-tick-all]').setValue(false)
    expect(ticks(w)).toEqual([false, false, false])
    expect(total(w)).toBe('¥0.00')
    await row(w, 33).find('[data-tick]').setValue(true)
    expect(total(w)).toBe('¥150.50')
  })

  test('a house that owes nothing any more says so', async () => {
    App.ListOwingFees.mockResolvedValueOnce([])
    const w = await open([31])
    expect(w.text()).toContain('该房屋暂无欠费')
  })
})

describe('saving', () => {
  test('an amount above what is owed is refused before anything is sent; a lower one is recorded', async () => {
    const w = await open([31])
    await w.find('[data-field="method"]').setValue('微信')
    await amount(w, 31).setValue(200.01)
    expect(amount(w, 31).classes()).toContain('over')
    await save(w)
    expect(w.find('.error-line').text()).toBe('本次收款不能超过欠费金额 ¥200.00（物业费 2026-10）')
    expect(App.RecordPayment).not.toHaveBeenCalled()

    await amount(w, 31).setValue(120)
    await w.find('[data-field="receiptNo"]').setValue(' SF202612060099 ')
    await w.find('[data-field="remark"]').setValue('现场微信')
    await save(w)
    await flushPromises()
    expect(App.RecordPayment).toHaveBeenCalledWith({
      houseId: 11,
      lines: [{ feeId: 31, amountCents: 12000 }],
      payMethod: '微信',
      payDate: '2026-12-06',
      receiptNo: 'SF202612060099',
      remark: '现场微信',
    })
    expect(w.emitted('saved')[0][0]).toMatchObject({ id: 7, receiptNo: 'SF202612060001' })
  })

  test('several items in one payment; the back end refusal stays in the dialog', async () => {
    App.RecordPayment.mockRejectedValueOnce(new Error('您已完成 2026-12-06 的日结，不能再登记该日的收款'))
    const w = await open(null)
    await w.find('[data-field="method"]').setValue('现金')
    await save(w)
    await flushPromises()
    expect(App.RecordPayment.mock.calls[0][0].lines).toEqual([
      { feeId: 31, amountCents: 20000 },
      { feeId: 32, amountCents: 50000 },
      { feeId: 33, amountCents: 15050 },
    ])
    expect(w.find('.error-line').text()).toBe('您已完成 2026-12-06 的日结，不能再登记该日的收款')
    expect(w.emitted('saved')).toBeUndefined()
  })
})

describe('form rules', () => {
  const form = (change = {}, lineChange = {}) => ({
    houseId: 11,
    payMethod: '现金',
    payDate: '',
    receiptNo: '',
    remark: '',
    lines: payLines(owing, [31, 33]).map((l) => (l.feeId === 31 ? { ...l, ...lineChange } : l)),
    ...change,
  })

  test.each([
    [{}, {}, ''],
    [{ houseId: 0 }, {}, '请选择房屋'],
    [{ lines: payLines(owing, []) }, {}, '请选择要收款的费用'],
    [{}, { amountYuan: 0 }, '本次收款金额必须大于 0'],
    [{}, { amountYuan: '' }, '本次收款金额必须大于 0'],
    [{}, { amountYuan: 0.004 }, '本次收款金额必须大于 0'],
    [{}, { amountYuan: 200.004 }, ''], // rounds to the cent owed
    [{}, { amountYuan: 200.01 }, '本次收款不能超过欠费金额 ¥200.00（物业费 2026-10）'],
    [{ payMethod: '' }, {}, '请选择收费方式'],
  ])('%o %o -> %s', (change, lineChange, message) => {
    expect(checkCollect(form(change, lineChange))).toBe(message)
  })

  test('the total counts ticked lines to the cent; an unticked line is neither counted nor sent', () => {
    const f = form({}, { amountYuan: 0.1 + 0.2 })
    expect(collectTotal(f.lines)).toEqual({ cents: 30 + 15050, count: 2 })
    expect(paymentInput(f).lines).toEqual([
      { feeId: 31, amountCents: 30 },
      { feeId: 33, amountCents: 15050 },
    ])
  })

  test('receipt ranges', () => {
    expect(receiptRange('', '')).toBe('—')
    expect(receiptRange('SF1', 'SF1')).toBe('SF1')
    expect(receiptRange('SF1', 'SF3')).toBe('SF1 – SF3')
  })
})
