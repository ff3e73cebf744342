import { describe, expect, test } from 'vitest'
import {
  applySuggestion,
  checkPayment,
  feeInput,
  itemPayLabel,
  mostOverdueItem,
  paymentFromRecord,
} from '../../src/pages/fees/feeForms.js'

const valid = { houseId: 3, itemId: 1, period: '2026-11', receivableYuan: 100, receivedYuan: 40 }

describe('payment form checks', () => {
  test.each([
    [{ houseId: 0 }, '请选择房屋与收费项目'],
    [{ itemId: 0 }, '请选择房屋与收费项目'],
    [{ period: '   ' }, '请填写费用期间'],
    [{ receivableYuan: 0 }, '应收金额必须大于 0'],
    [{ receivableYuan: '' }, '应收金额必须大于 0'],
    [{ receivableYuan: 0.004 }, '应收金额必须大于 0'],
    [{ receivedYuan: 100.01 }, '实收金额不能大于应收金额'],
    [{ receivedYuan: 100 }, ''],
    [{ receivedYuan: '' }, ''],
  ])('%o -> %s', (change, message) => {
    expect(checkPayment({ ...valid, ...change })).toBe(message)
  })
})

describe('the record a payment saves', () => {
  test('amounts in cents, period trimmed, an empty received amount sent as 0', () => {
    const input = feeInput({
      ...valid,
      id: 7,
      period: ' 2026Q4 ',
      receivableYuan: 0.1 + 0.2,
      receivedYuan: '',
      payMethod: '微信',
      payDate: '2026-11-06',
      receiptNo: 'SF1',
      adjustReason: '空置',
    })
    expect(input).toEqual({
      id: 7,
      houseId: 3,
      itemId: 1,
      period: '2026Q4',
      receivableCents: 30,
      receivedCents: 0,
      payMethod: '微信',
      payDate: '2026-11-06',
      receiptNo: 'SF1',
      adjustReason: '空置',
    })
  })

  test('a stored record round-trips unchanged through the form', () => {
    const record = {
      id: 9,
      houseId: 2,
      itemId: 4,
      period: '2026-10',
      receivableCents: 22375,
      receivedCents: 10000,
      payMethod: '现金',
      payDate: '2026-10-08',
      receiptNo: 'SF202610080001',
      adjustReason: '按 70% 收取',
    }
    const input = feeInput(paymentFromRecord(record))
    for (const key of Object.keys(input)) expect(input[key], key).toBe(record[key])
  })
})

describe('suggested receivable', () => {
  test.each([
    // received before, typed by the user, received after
    [0, false, 223.75],
    ['', true, 223.75],
    [0, true, 223.75],
    [150, false, 223.75], // filled by an earlier suggestion: follows the new one
    [150, true, 150], // typed: kept
  ])('received %o (typed %o) becomes %o', (before, typed, after) => {
    const form = { receivableYuan: 10, receivedYuan: before }
    applySuggestion(form, 22375, typed)
    expect(form).toEqual({ receivableYuan: 223.75, receivedYuan: after })
  })
})

test('item choices show the unit price in yuan and the unit of the method', () => {
  expect(itemPayLabel({ name: '物业服务费', method: '按面积', unitPriceCents: 250 })).toBe(
    '物业服务费（按面积 · 2.50 元/㎡）',
  )
  expect(itemPayLabel({ name: '车位管理费', method: '按车位', unitPriceCents: 8000 })).toBe(
    '车位管理费（按车位 · 80.00 元/户）',
  )
})

test('dunning a house starts from its most overdue item, the first one on a tie', () => {
  const item = (feeId, days) => ({ feeId, days })
  const cases = [
    [[item(1, 0), item(2, 40), item(3, 12)], 2],
    [[item(1, 30), item(2, 30)], 1],
    [[item(7, 0)], 7],
  ]
  for (const [items, feeId] of cases) expect(mostOverdueItem({ items }).feeId).toBe(feeId)
})
