// The fees page's cash book against a fake back end: the payment list's summary, a record's
// payments with a void that needs its reason, and the cashier's day close.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Fees from '../../src/pages/Fees.vue'
import { answerConfirm, uiState } from '../../src/state.js'
import { button, fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const payment = (id, receiptNo, amountCents, extra = {}) => ({
  id,
  houseId: 11,
  receiptNo,
  roomText: '1栋1单元101',
  ownerName: '张伟',
  payMethod: '现金',
  payDate: '2026-12-06',
  cashier: '赵收银',
  amountCents,
  remark: '',
  status: '有效',
  broughtOver: false,
  voidTime: '',
  voidBy: '',
  voidReason: '',
  createdAt: '2026-12-06 09:00:00',
  items: '物业费 2026-11',
  lines: [{ feeId: 21, itemName: '物业费', period: '2026-11', amountCents }],
  ...extra,
})
const p1 = payment(1, 'SF202612060001', 30000)
const p2 = payment(2, 'SF202612060002', 20000, { payMethod: '微信' })
const p3 = payment(3, 'SF202612060003', 5000, { status: '已作废', voidReason: '金额录错', voidBy: '赵收银' })
const record = {
  id: 21,
  houseId: 11,
  itemId: 1,
  period: '2026-11',
  receivableCents: 50000,
  receivedCents: 50000,
  arrearsCents: 0,
  payMethod: '微信',
  payDate: '2026-12-06',
  cashier: '赵收银',
  receiptNo: 'SF202612060001',
  adjustReason: '',
  status: '已结清',
  roomText: '1栋1单元101',
  ownerName: '张伟',
  ownerPhone: '',
  itemName: '物业费',
  cycle: '月',
}
const methods = [
  { method: '现金', count: 1, amountCents: 30000 },
  { method: '微信', count: 1, amountCents: 20000 },
]
const day = (closeId = 0) => ({
  date: '2026-12-06',
  cashier: '赵收银',
  title: '物业服务费收据',
  company: '筑邻物业',
  count: 2,
  amountCents: 50000,
  methods,
  voidedCount: 1,
  voidedCents: 5000,
  firstReceiptNo: 'SF202612060001',
  lastReceiptNo: 'SF202612060003',
  payments: [p3, p2, p1],
  closeId,
  closedAt: closeId ? '2026-12-06 18:00:00' : '',
})

let handlers
let calls
beforeEach(() => {
  resetState()
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(new Date(2026, 11, 6, 17, 0, 0))
  handlers = {
    ListFeeItems: () => [],
    RoomOptions: () => [],
    HouseBuildings: () => ['1'],
    GetSettings: () => ({ urgeDays: 7 }),
    ListFeeRecords: () => ({
      list: [record],
      total: 1,
      summary: { receivableCents: 50000, receivedCents: 50000, arrearsCents: 0, count: 1 },
    }),
    ListArrearsPage: () => ({ list: [], total: 0, summary: { households: 0, arrearsCents: 0, heavy: 0 } }),
    PaymentCashiers: () => ['王经理', '赵收银'],
    ListPayments: () => ({
      list: [p3, p2, p1],
      total: 3,
      summary: { count: 2, amountCents: 50000, methods, voidedCount: 1, voidedCents: 5000 },
    }),
    ListFeePayments: () => [p2, p1],
    VoidPayment: () => null,
    GetDayClose: () => day(),
    ListDayCloses: () => ({ list: [], total: 0 }),
    CloseDay: () => ({ id: 9 }),
    ReopenDay: () => null,
    ExportPayments: () => '/data/exports/收款流水.xlsx',
  }
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  vi.useRealTimers()
  delete window.hollenby
})

const openTab = async (w, label) => {
  await w
    .findAll('.tab')
    .find((t) => t.text().startsWith(label))
    .trigger('click')
  await flushPromises()
}
const names = () => calls.map((c) => c[0])

describe('收款流水', () => {
  test('the summary of the filtered set: valid payments per method, the voided apart', async () => {
    const w = await mountPage(Fees, users.cashier)
    await openTab(w, '收款流水')
    expect(calls.find((c) => c[0] === 'ListPayments')[1]).toEqual({
      page: 1,
      size: 20,
      keyword: '',
      building: '',
      cashier: '',
      method: '',
      from: '',
      to: '',
      status: '',
    })
    const strip = w.findAll('[data-summary="payments"] .summary-value').map((v) => v.text().replace(/\s+/g, ''))
    expect(strip).toEqual(['2笔', '¥500.00', '1笔¥50.00'])
    expect(w.findAll('[data-methods] [data-method]').map((m) => m.text().replace(/\s+/g, ''))).toEqual([
      '现金¥300.001笔',
      '微信¥200.001笔',
    ])
    expect(
      w
        .find('[data-filter="cashier"]')
        .findAll('option')
        .map((o) => o.text()),
    ).toEqual(['全部收费员', '王经理', '赵收银'])
    // A voided payment stays listed, marked, with its reason and no 作废 of its own.
    const voided = w.find('[data-table="payments"] [data-payment="3"]')
    expect(voided.text()).toContain('作废原因：金额录错')
    expect(voided.findAll('button').map((b) => b.text())).toEqual(['收据'])
    expect(
      w
        .find('[data-table="payments"] [data-payment="1"]')
        .findAll('button')
        .map((b) => b.text()),
    ).toEqual(['收据', '作废'])
  })

  test('导出 Excel on this tab exports the payments with its filters, unpaged', async () => {
    const w = await mountPage(Fees, users.cashier)
    await openTab(w, '收款流水')
    await w.find('[data-filter="method"]').setValue('微信')
    await w.find('[data-action="export"]').trigger('click')
    await flushPromises()
    expect(calls.find((c) => c[0] === 'ExportPayments')[1]).toMatchObject({ method: '微信', size: 0 })
    expect(uiState.toast.message).toBe('已导出到 /data/exports/收款流水.xlsx')
  })

  test('a read-only user sees receipts but no 作废', async () => {
    const w = await mountPage(Fees, users.staff)
    await openTab(w, '收款流水')
    expect(
      w
        .find('[data-table="payments"] [data-payment="1"]')
        .findAll('button')
        .map((b) => b.text()),
    ).toEqual(['收据'])
  })
})

describe("a record's payments and 作废", () => {
  test("the reason is required; the void reloads the lists and the record's payments", async () => {
    const w = await mountPage(Fees, users.cashier)
    await button(w.find('[data-table="ledger"] [data-fee="21"]'), '收据').trigger('click')
    await flushPromises()
    expect(calls.find((c) => c[0] === 'ListFeePayments')).toEqual(['ListFeePayments', 21])
    const list = w.find('[data-table="fee-payments"]')
    expect(list.findAll('tbody tr').map((r) => r.find('td').text())).toEqual(['SF202612060002', 'SF202612060001'])

    await button(list.find('[data-payment="2"]'), '作废').trigger('click')
    const reasonDialog = () => w.findAll('.modal').find((m) => m.text().includes('作废收款'))
    expect(reasonDialog().text()).toContain('收据号 SF202612060002 · 1栋1单元101 · ¥200.00')
    await button(reasonDialog(), '确认作废').trigger('click')
    expect(reasonDialog().find('.error-line').text()).toBe('请填写作废原因')
    expect(names()).not.toContain('VoidPayment')

    handlers.VoidPayment = () => {
      throw new Error('只能作废本人当天的收款，请联系管理员')
    }
    await reasonDialog().find('[data-field="reason"]').setValue('  金额录错  ')
    await button(reasonDialog(), '确认作废').trigger('click')
    await flushPromises()
    expect(reasonDialog().find('.error-line').text()).toBe('只能作废本人当天的收款，请联系管理员')

    handlers.VoidPayment = () => null
    const before = calls.length
    await button(reasonDialog(), '确认作废').trigger('click')
    await flushPromises()
    expect(calls[before]).toEqual(['VoidPayment', 2, '金额录错'])
    expect(
      calls
        .slice(before + 1)
        .map((c) => c[0])
        .sort(),
    ).toEqual(['ListArrearsPage', 'ListFeePayments', 'ListFeeRecords'])
    expect(uiState.toast.message).toBe('收款已作废')
    expect(reasonDialog()).toBeUndefined()
  })
})

describe('日结', () => {
  const strip = (w) => w.findAll('[data-summary="day"] .summary-value').map((v) => v.text().replace(/\s+/g, ''))

  test("the cashier's own day: totals per method, voids, receipt range; 确认日结 asks, closes and shows the time", async () => {
    const w = await mountPage(Fees, users.cashier)
    await openTab(w, '日结')
    expect(calls.find((c) => c[0] === 'GetDayClose')[1]).toEqual({ date: '2026-12-06', cashier: '' })
    expect(calls.find((c) => c[0] === 'ListDayCloses')[1]).toMatchObject({ cashier: '赵收银' })
    expect(strip(w)).toEqual(['2笔', '¥500.00', '1笔¥50.00', 'SF202612060001–SF202612060003'])
    // Every method the page offers, the ones without money at zero.
    expect(w.findAll('[data-day] [data-method]').map((m) => m.text().replace(/\s+/g, ''))).toEqual([
      '现金¥300.001笔',
      '微信¥200.001笔',
      '支付宝¥0.000笔',
      '银行转账¥0.000笔',
      'POS刷卡¥0.000笔',
    ])
    expect(w.findAll('[data-table="day-payments"] tbody tr')).toHaveLength(3)
    expect(w.find('[data-day-status]').text()).toBe('未日结')
    expect(w.find('[data-filter="cashier"]').element.readOnly).toBe(true)
    expect(w.find('[data-action="reopen-day"]').exists()).toBe(false)

    await w.find('[data-action="close-day"]').trigger('click')
    expect(uiState.confirm.message).toBe(
      '确认 2026-12-06 的日结？\n有效收款 2 笔，合计 ¥500.00；作废 1 笔。\n日结后不能再登记该日的收款。',
    )
    handlers.GetDayClose = () => day(9)
    answerConfirm(true)
    await flushPromises()
    expect(calls.find((c) => c[0] === 'CloseDay')).toEqual(['CloseDay', '2026-12-06'])
    expect(uiState.toast.message).toBe('日结完成')
    expect(w.find('[data-day-status]').text()).toBe('已日结')
    expect(w.find('[data-closed-at]').text()).toBe('日结时间：2026-12-06 18:00')
    expect(w.find('[data-action="close-day"]').exists()).toBe(false)
  })

  test('the printed sheet: methods, voids, range, the list and both signature lines', async () => {
    const w = await mountPage(Fees, users.cashier)
    await openTab(w, '日结')
    await w.find('[data-action="print-day"]').trigger('click')
    const sheet = w.find('[data-day-sheet]')
    expect(sheet.find('[data-sheet-total]').text()).toBe('¥500.00')
    expect(sheet.find('[data-sheet-voids]').text()).toBe('作废：1 笔，¥50.00（不计入合计）')
    expect(sheet.find('[data-sheet-range]').text()).toBe('收据号：SF202612060001 – SF202612060003')
    expect(sheet.findAll('[data-sheet-list] tbody tr')).toHaveLength(3)
    expect(sheet.find('[data-sheet-signs]').text().replace(/\s+/g, '')).toBe('收费员：复核人：日期：')
    // The sheet prints on A4 portrait while it is shown, and only then.
    expect(document.head.querySelector('style[data-print-page]').textContent).toContain('A4 portrait')
    await button(
      w.findAll('.modal').find((m) => m.find('[data-day-sheet]').exists()),
      '关闭',
    ).trigger('click')
    expect(document.head.querySelector('style[data-print-page]')).toBeNull()
  })

  test('the administrator chooses another cashier and reopens a closed day with a reason', async () => {
    handlers.GetDayClose = () => day(9)
    const w = await mountPage(Fees, users.admin)
    await openTab(w, '日结')
    const cashier = w.find('[data-filter="cashier"]')
    expect(cashier.findAll('option').map((o) => o.text())).toEqual(['本人（王经理）', '赵收银'])
    await cashier.setValue('赵收银')
    await flushPromises()
    expect(calls.filter((c) => c[0] === 'GetDayClose').at(-1)[1]).toEqual({ date: '2026-12-06', cashier: '赵收银' })
    // Another cashier's day is not the administrator's to close.
    expect(w.find('[data-action="close-day"]').exists()).toBe(false)

    await w.find('[data-action="reopen-day"]').trigger('click')
    const prompt = () => w.findAll('.modal').find((m) => m.text().includes('撤销原因'))
    await button(prompt(), '撤销日结').trigger('click')
    expect(prompt().find('.error-line').text()).toBe('请填写撤销原因')
    await prompt().find('[data-field="reason"]').setValue('漏登一笔')
    await button(prompt(), '撤销日结').trigger('click')
    await flushPromises()
    expect(calls.find((c) => c[0] === 'ReopenDay')).toEqual(['ReopenDay', 9, '漏登一笔'])
    expect(uiState.toast.message).toBe('日结已撤销')
  })
})
