// The meter page's plain rules: the use a typed reading shows on the sheet, the metered price
// in tenths of a fen, and the meter form's own checks.
import { describe, expect, test } from 'vitest'
import { meterInput, meterProblem, blankMeter, sheetUse } from '../../src/pages/meters/forms.js'
import { feeItemInput, feeItemProblem, toMilli } from '../../src/pages/settings/forms.js'

describe('sheet use', () => {
  test.each([
    ['', 100, false, 6, ''],
    ['12a', 100, false, 6, ''],
    ['130', 100, false, 6, 30],
    ['90', 100, false, 6, ''], // below: refused on saving, no use shown
    ['8', 999990, true, 6, 18],
    ['120', 100, true, 6, ''], // rollover marked but not below
  ])('%s over %i (rollover %s)', (reading, prevReading, rollover, maxDigits, use) => {
    expect(sheetUse({ reading, prevReading, rollover, maxDigits })).toBe(use)
  })
})

describe('metered price', () => {
  test.each([
    ['3.455', 3455],
    ['3.45', 3450],
    [' 0.568 ', 568],
    ['2', 2000],
    ['', 0],
    ['3.4555', NaN],
    ['-1', NaN],
  ])('%s yuan', (typed, milli) => {
    expect(toMilli(typed)).toBe(milli)
  })

  test('a "按用量" item sends its kind and exact price, other methods neither', () => {
    const form = {
      id: 0,
      name: ' 水费 ',
      method: '按用量',
      cycle: '月',
      price: '3.455',
      enabled: true,
      remark: '',
      meterKind: '水表',
    }
    expect(feeItemProblem(form)).toBe('')
    expect(feeItemInput(form)).toMatchObject({
      name: '水费',
      meterKind: '水表',
      unitPriceMilli: 3455,
      unitPriceCents: 0,
    })
    expect(feeItemProblem({ ...form, meterKind: '' })).toBe('请选择按用量计费的表计类型')
    expect(feeItemProblem({ ...form, price: '1.2345' })).toBe('单价应为不小于 0 的数，最多三位小数')
    expect(feeItemInput({ ...form, method: '按户', price: '30' })).toMatchObject({
      unitPriceCents: 3000,
      meterKind: '',
      unitPriceMilli: 0,
    })
  })
})

test('the meter form checks its numbers before sending them', () => {
  const form = { ...blankMeter(['水表'], '2026-11'), houseId: 3, meterNo: ' W-1 ' }
  expect(meterProblem(form)).toBe('')
  expect(meterInput(form)).toMatchObject({
    kind: '水表',
    meterNo: 'W-1',
    maxDigits: 6,
    alertUse: 0,
    startPeriod: '2026-11',
  })
  expect(meterProblem({ ...form, startReading: '1.5' })).toBe('起始读数应为不小于 0 的整数')
  expect(meterProblem({ ...form, houseId: 0 })).toBe('请选择房屋')
})
