// The fees page against a fake back end: the arrears hand-over, the ways into a payment and
// the receipt offered after it, the edit of a record, read-only controls and the export.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import Fees from '../../src/pages/Fees.vue'
import { answerConfirm, uiState } from '../../src/state.js'
import { users } from '../helpers.js'

const record = {
  id: 21,
  houseId: 11,
  itemId: 1,
  period: '2026-10',
  receivableCents: 22375,
  receivedCents: 10000,
  arrearsCents: 12375,
  payMethod: '微信',
  payDate: '2026-10-08',
  cashier: '赵收银',
  receiptNo: 'SF202610080001',
  adjustReason: '',
  status: '部分缴纳',
  roomText: '1栋1单元101',
  ownerName: '张伟',
  ownerPhone: '13800138000',
  itemName: '物业服务费',
  cycle: '月',
}
const arrearRow = {
  houseId: 11,
  roomText: '1栋1单元101',
  ownerName: '张伟',
  phone: '13800138000',
  arrearsCents: 24375,
  maxDays: 37,
  lastPayDate: '2026-10-08',
  level: '中度',
  items: [
    {
      feeId: 21,
      itemName: '物业服务费',
      period: '2026-10',
      outstandingCents: 12375,
      days: 37,
      status: '逾期',
      receivableCents: 22375,
      receivedCents: 10000,
    },
  ],
}

let App
let calls
beforeEach(() => {
  calls = []
  const answer = (name, value) =>
    vi.fn(async (...args) => {
      calls.push(name)
      return typeof value === 'function' ? value(...args) : value
    })
  App = {
    ListFeeItems: answer('ListFeeItems', [
      { id: 1, name: '物业服务费', method: '按面积', unitPriceCents: 250, cycle: '月', enabled: true },
    ]),
    RoomOptions: answer('RoomOptions', [
      { id: 11, roomText: '1栋1单元101', area: 89.5, owner: '张伟', status: '已入住' },
    ]),
    HouseBuildings: answer('HouseBuildings', ['1']),
    GetSettings: answer('GetSettings', { urgeDays: 5 }),
    ListFeeRecords: answer('ListFeeRecords', (q) => ({
      list: !q.keyword || q.keyword === '11101' ? [record] : [],
      total: 1,
      summary: { receivableCents: 22375, receivedCents: 10000, arrearsCents: 12375, count: 1 },
    })),
    ListArrearsPage: answer('ListArrearsPage', {
      list: [arrearRow],
      total: 1,
      summary: { households: 1, arrearsCents: 24375, heavy: 0 },
    }),
    SaveFeeRecord: answer('SaveFeeRecord', 21),
    ExportFees: answer('ExportFees', '/data/exports/物业费收费台账.xlsx'),
    ListOwingFees: answer('ListOwingFees', [
      { ...record },
      {
        ...record,
        id: 23,
        itemName: '垃圾清运费',
        period: '2026',
        receivableCents: 12000,
        receivedCents: 0,
        arrearsCents: 12000,
      },
    ]),
    RecordPayment: answer('RecordPayment', { id: 7, receiptNo: 'SF202612060001', amountCents: 12375 }),
    GetPaymentReceipt: answer('GetPaymentReceipt', {
      title: '物业服务费收据',
      company: '筑邻物业',
      receiptNo: 'SF202612060001',
      roomText: '1栋1单元101',
      ownerName: '张伟',
      payer: '张伟',
      lines: [{ feeId: 21, itemName: '物业服务费', period: '2026-10', amountCents: 12375 }],
      amountCents: 12375,
      amountWords: '壹佰贰拾叁元柒角伍分',
      payMethod: '现金',
      payDate: '2026-12-06',
      cashier: '赵收银',
      remark: '',
      owingAfterCents: 12000,
      status: '有效',
      voidReason: '',
    }),
  }
  window.hollenby = { App }
  uiState.user = users.cashier
})
afterEach(() => {
  delete window.hollenby
  uiState.user = null
  uiState.feeTab = 'ledger'
})

async function mountPage() {
  const w = mount(Fees, { global: { stubs: { teleport: true } } })
  await flushPromises()
  return w
}

const lastCell = (w, row) => w.find(row).findAll('td').at(-1).text()
const visibleTab = (w) =>
  w
    .findAll('.fees-tab')
    .find((t) => t.attributes('style') === undefined || !t.attributes('style').includes('display: none'))

test('the dashboard hand-over opens the arrears tab once, loaded after the options and the ledger', async () => {
  uiState.feeTab = 'arrears'
  const w = await mountPage()
  expect(uiState.feeTab).toBe('ledger')
  expect(w.find('.tab.active').text()).toContain('欠费催缴')
  // The room choices follow the ledger's first answer.
  expect(calls.slice(3)).toEqual(['ListFeeRecords', 'ListArrearsPage', 'RoomOptions'])
  expect(visibleTab(w).text()).toContain('5天前')
  expect(visibleTab(w).text()).toContain(
    '催缴记录会写入操作日志。系统按“到期前 5 天”提醒，可在系统设置中调整提醒天数。',
  )
})

test('收款 on an arrears item and 整户收款 open the payment dialog on that house, ticked as clicked', async () => {
  uiState.feeTab = 'arrears'
  const w = await mountPage()
  await w.find('.fold-btn').trigger('click')
  await w
    .findAll('[data-items="11"] button')
    .find((b) => b.text() === '收款')
    .trigger('click')
  await flushPromises()
  expect(App.ListOwingFees).toHaveBeenCalledWith(11)
  const ticks = () => w.findAll('[data-tick]').map((t) => t.element.checked)
  expect(ticks()).toEqual([true, false])
  await w.find('.modal-foot .btn').trigger('click') // 取消

  await w.find('[data-house="11"] [data-action="collect-all"]').trigger('click')
  await flushPromises()
  expect(ticks()).toEqual([true, true])
  expect(w.find('[data-pay-total] strong').text()).toBe('¥243.75')
})

test('after a payment the lists reload and the receipt is offered; accepting prints that payment', async () => {
  const w = await mountPage()
  await w
    .find('[data-table="ledger"] [data-fee="21"]')
    .findAll('button')
    .find((b) => b.text() === '收款')
    .trigger('click')
  await flushPromises()
  await w.find('[data-field="method"]').setValue('现金')
  const before = calls.length
  await w.find('.modal-foot .btn-primary').trigger('click')
  await flushPromises()
  expect(App.RecordPayment).toHaveBeenCalledWith(
    expect.objectContaining({ houseId: 11, lines: [{ feeId: 21, amountCents: 12375 }] }),
  )
  expect(calls.slice(before)).toEqual(['RecordPayment', 'ListFeeRecords', 'ListArrearsPage'])
  expect(uiState.toast.message).toBe('收款成功，收据号 SF202612060001')
  expect(uiState.confirm.message).toBe('收据号 SF202612060001，金额 ¥123.75。是否现在打印收据？')
  expect(uiState.confirm.confirmText).toBe('打印收据')
  answerConfirm(true)
  await flushPromises()
  expect(App.GetPaymentReceipt).toHaveBeenCalledWith(7)
  const sheet = w.find('[data-receipt]')
  expect(sheet.text()).toContain('NO. SF202612060001')
  expect(sheet.findAll('[data-receipt-lines] tbody tr').map((r) => r.text())).toEqual(['物业服务费2026-10¥123.75'])
  expect(sheet.find('[data-amount-words]').text()).toBe('人民币（大写）：壹佰贰拾叁元柒角伍分')
  expect(sheet.find('[data-owing]').text()).toBe('尚欠 ¥120.00')
  expect(sheet.find('[data-void-stamp]').exists()).toBe(false)
})

test('declining the offer prints nothing', async () => {
  const w = await mountPage()
  await w
    .find('[data-table="ledger"] [data-fee="21"]')
    .findAll('button')
    .find((b) => b.text() === '收款')
    .trigger('click')
  await flushPromises()
  await w.find('[data-field="method"]').setValue('微信')
  await w.find('.modal-foot .btn-primary').trigger('click')
  await flushPromises()
  answerConfirm(false)
  await flushPromises()
  expect(App.GetPaymentReceipt).not.toHaveBeenCalled()
  expect(w.find('[data-receipt]').exists()).toBe(false)
})

test('a ledger row has two actions at most; a partly paid record is edited from its payments', async () => {
  const settled = { ...record, id: 22, receivedCents: 22375, arrearsCents: 0, status: '已结清' }
  const unpaid = { ...record, id: 24, receivedCents: 0, arrearsCents: 22375, receiptNo: '', status: '未缴纳' }
  App.ListFeeRecords.mockResolvedValue({
    list: [record, settled, unpaid],
    total: 3,
    summary: { receivableCents: 0, receivedCents: 0, arrearsCents: 0, count: 3 },
  })
  App.ListFeePayments = vi.fn(async () => [])
  const w = await mountPage()
  const ops = (id) =>
    w
      .find(`[data-table="ledger"] [data-fee="${id}"]`)
      .findAll('td')
      .at(-1)
      .findAll('button')
      .map((b) => b.text())
  expect([ops(21), ops(22), ops(24)]).toEqual([
    ['收据', '收款'],
    ['收据', '编辑'],
    ['收款', '编辑'],
  ])
  await w
    .find('[data-table="ledger"] [data-fee="21"]')
    .findAll('button')
    .find((b) => b.text() === '收据')
    .trigger('click')
  await flushPromises()
  await w.find('[data-action="edit-record"]').trigger('click')
  expect(w.find('.modal-title').text()).toBe('编辑收费记录')
  expect(w.find('[data-field="received"]').attributes('readonly')).toBeDefined()
  expect(w.find('[data-field="receivable"]').element.value).toBe('223.75')
})

describe('a read-only user', () => {
  beforeEach(() => {
    uiState.user = users.staff
  })

  test('sees receipts and 只读 but no create, pay or dunning controls', async () => {
    const w = await mountPage()
    const head = w.find('.page-actions').text()
    expect(head).toContain('导出 Excel')
    expect(head).not.toContain('收费登记')
    expect(head).not.toContain('生成应收')
    const ops = lastCell(w, '[data-table="ledger"] [data-fee="21"]')
    expect(ops).toContain('收据')
    expect(ops).toContain('只读')
    expect(ops).not.toContain('收款')

    await w.findAll('.tab')[1].trigger('click')
    await flushPromises()
    expect(visibleTab(w).find('.banner').exists()).toBe(false)
    expect(lastCell(w, '[data-house="11"]')).toBe('只读')
  })
})

test('the export reads 导出中… while it runs and sends the ledger filter unpaged', async () => {
  let finish
  App.ExportFees.mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)))
  const w = await mountPage()
  await w.find('[data-filter="keyword"]').setValue('张')
  const button = w.find('[data-action="export"]')
  await button.trigger('click')
  expect(button.text()).toBe('导出中…')
  expect(button.attributes('disabled')).toBeDefined()
  expect(App.ExportFees).toHaveBeenCalledWith(expect.objectContaining({ keyword: '张', page: 1, size: 0 }))
  finish('/data/exports/物业费收费台账.xlsx')
  await flushPromises()
  expect(button.text()).toBe('导出 Excel')
  expect(uiState.toast.message).toBe('已导出到 /data/exports/物业费收费台账.xlsx')
})

test('the arrears tab counts its households as the page opens, and no tab counts before its answer', async () => {
  /** @type {(v: any) => void} */
  let answerArrears = () => {}
  App.ListArrearsPage = vi.fn(() => new Promise((r) => (answerArrears = r)))
  const w = await mountPage()
  const count = (label) =>
    w
      .findAll('.tab')
      .find((t) => t.text().startsWith(label))
      .find('.tab-count')
  expect(count('收费台账').text()).toBe('1')
  expect(count('欠费催缴').exists()).toBe(false)
  expect(count('收款流水').exists()).toBe(false)
  answerArrears({ list: [arrearRow], total: 51, summary: { households: 51, arrearsCents: 1, heavy: 0 } })
  await flushPromises()
  expect(count('欠费催缴').text()).toBe('51')
  expect(w.find('.tab.active').text()).toContain('收费台账')
})
