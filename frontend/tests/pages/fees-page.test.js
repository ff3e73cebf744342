// The fees page against a fake back end: the arrears hand-over, payment from an arrears
// item, read-only controls and the export button.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import Fees from '../../src/pages/Fees.vue'
import { uiState } from '../../src/state.js'

const record = {
  id: 21, houseId: 11, itemId: 1, period: '2026-10', receivableCents: 22375, receivedCents: 10000,
  arrearsCents: 12375, payMethod: '微信', payDate: '2026-10-08', cashier: '赵收银',
  receiptNo: 'SF202610080001', adjustReason: '', status: '部分缴纳', roomText: '1栋1单元101',
  ownerName: '张伟', ownerPhone: '13800138000', itemName: '物业服务费', cycle: '月',
}
const arrearRow = {
  houseId: 11, roomText: '1栋1单元101', ownerName: '张伟', phone: '13800138000', arrearsCents: 12375,
  maxDays: 37, lastPayDate: '2026-10-08', level: '中度',
  items: [{ feeId: 21, itemName: '物业服务费', period: '2026-10', outstandingCents: 12375, days: 37, status: '逾期', receivableCents: 22375, receivedCents: 10000 }],
}

let App
let calls
beforeEach(() => {
  calls = []
  const answer = (name, value) => vi.fn(async (...args) => {
    calls.push(name)
    return typeof value === 'function' ? value(...args) : value
  })
  App = {
    ListFeeItems: answer('ListFeeItems', [{ id: 1, name: '物业服务费', method: '按面积', unitPriceCents: 250, cycle: '月', enabled: true }]),
    RoomOptions: answer('RoomOptions', [{ id: 11, roomText: '1栋1单元101', area: 89.5, owner: '张伟', status: '已入住' }]),
    HouseBuildings: answer('HouseBuildings', ['1']),
    GetSettings: answer('GetSettings', { urgeDays: 5 }),
    ListFeeRecords: answer('ListFeeRecords', (q) => ({
      list: !q.keyword || q.keyword === '11101' ? [record] : [],
      total: 1,
      summary: { receivableCents: 22375, receivedCents: 10000, arrearsCents: 12375, count: 1 },
    })),
    ListArrears: answer('ListArrears', [arrearRow]),
    GetFeeRecord: answer('GetFeeRecord', (id) => (id === record.id ? record : Promise.reject(new Error('收费记录不存在')))),
    SaveFeeRecord: answer('SaveFeeRecord', 21),
    ExportFees: answer('ExportFees', '/data/exports/物业费收费台账.xlsx'),
  }
  window.hollenby = { App }
  uiState.user = { id: 2, username: 'cashier', name: '赵收银', role: '收费员', perms: '' }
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
const visibleTab = (w) => w.findAll('.fees-tab').find((t) => t.attributes('style') === undefined || !t.attributes('style').includes('display: none'))

test('the dashboard hand-over opens the arrears tab once, loaded after the options and the ledger', async () => {
  uiState.feeTab = 'arrears'
  const w = await mountPage()
  expect(uiState.feeTab).toBe('ledger')
  expect(w.find('.tab.active').text()).toContain('欠费催缴')
  expect(calls.slice(4)).toEqual(['ListFeeRecords', 'ListArrears'])
  expect(visibleTab(w).text()).toContain('5天前')
  expect(visibleTab(w).text()).toContain('催缴记录会写入操作日志。系统按“到期前 5 天”提醒，可在系统设置中调整提醒天数。')
})

test('收款 on an arrears item opens the stored record, so the earlier payment is kept', async () => {
  uiState.feeTab = 'arrears'
  const w = await mountPage()
  await w.find('.fold-btn').trigger('click')
  const pay = w.findAll('[data-items="11"] button').find((b) => b.text() === '收款')
  const before = calls.length
  await pay.trigger('click')
  await flushPromises()
  // One lookup of the stored record, no list scan.
  expect(calls.slice(before)).toEqual(['GetFeeRecord'])
  expect(App.GetFeeRecord).toHaveBeenCalledWith(21)
  expect(w.find('[data-field="receivable"]').element.value).toBe('223.75')
  expect(w.find('[data-field="received"]').element.value).toBe('100.00')

  await w.find('[data-field="received"]').setValue(223.75)
  await w.find('.modal-foot .btn-primary').trigger('click')
  await flushPromises()
  expect(App.SaveFeeRecord).toHaveBeenCalledWith(
    expect.objectContaining({ id: 21, receivableCents: 22375, receivedCents: 22375, payMethod: '微信', receiptNo: 'SF202610080001' }),
  )
})

describe('a read-only user', () => {
  beforeEach(() => {
    uiState.user = { id: 4, username: 'staff', name: '陈晓', role: '普通员工', perms: 'houses, fees' }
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
