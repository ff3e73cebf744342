// The parking page's plain helpers: the renewal preview and the expiry banner.
import { describe, expect, test } from 'vitest'
import { expiringBanner, renewalPreview, spaceFromRow, spaceInput } from '../../src/pages/parking/forms.js'

describe('renewal preview', () => {
  test.each([
    ['2026-10-01', 12, '2027-11-06'], // expired: from today
    ['2026-12-15', 12, '2027-12-15'], // next month: from that date
    ['2026-11-06', 1, '2026-12-06'], // expires today: from today
    ['', 3, '2027-02-06'],
    ['2027-1-5', 3, '2027-02-06'], // no real date: from today, as the back end does
    ['2027-02-30', 1, '2026-12-06'],
    ['2026-12-31', 2, '2027-03-03'], // 31 February rolls into March
    ['2027-01-31', 1, '2027-03-03'],
    ['2027-12-31', 2, '2028-03-02'], // leap year
  ])('%s + %i months', (current, months, want) => {
    expect(renewalPreview(current, months, '2026-11-06')).toBe(want)
  })
})

describe('expiry banner', () => {
  const cars = (n) => Array.from({ length: n }, (_, i) => ({ plateNo: `粤B0000${i}`, expireDate: `2026-11-0${i + 1}` }))
  test('names four vehicles and ends with 等 only when there are more', () => {
    expect(expiringBanner([])).toBeNull()
    const four = expiringBanner(cars(4))
    expect(four.lead).toBe('有 4 辆车停车费已到期或将在 7 天内到期：')
    expect(four.names).toEqual([
      '粤B00000（2026-11-01）',
      '粤B00001（2026-11-02）',
      '粤B00002（2026-11-03）',
      '粤B00003（2026-11-04）',
    ])
    expect(four.more).toBe('')
    const five = expiringBanner(cars(5))
    expect(five.names).toHaveLength(4)
    expect(five.more).toBe('等')
  })
})

test('space form round trip: rent in yuan, trimmed code, a missing type reads 固定', () => {
  const form = spaceFromRow({
    id: 3,
    code: 'A-001',
    ptype: '',
    area: 'B 区',
    houseId: 2,
    rentCents: 15050,
    status: '停用',
    remark: '',
    roomText: '',
    vehicleCount: 0,
  })
  expect(form).toMatchObject({ ptype: '固定', rent: 150.5, status: '停用' })
  expect(spaceInput({ ...form, code: ' A-002 ', rent: '0.1' })).toEqual({
    id: 3,
    code: 'A-002',
    ptype: '固定',
    area: 'B 区',
    houseId: 2,
    rentCents: 10,
    status: '停用',
    remark: '',
  })
})
