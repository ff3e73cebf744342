import { describe, expect, test } from 'vitest'
import {
  defaultPeriod,
  formatDate,
  formatDateTime,
  formatMoney,
  isImagePath,
  monthStartText,
  nowText,
  parseList,
  periodHint,
  statusColor,
  toCents,
  todayText,
} from '../src/format.js'

// Local time, so the texts do not depend on the machine's zone.
const at = (y, m, d, h = 0, min = 0, s = 0) => new Date(y, m - 1, d, h, min, s)

describe('formatMoney', () => {
  test.each([
    [123456, '1,234.56'],
    [-5, '-0.05'],
    [0, '0.00'],
    [100000000, '1,000,000.00'],
    [undefined, '0.00'],
    [null, '0.00'],
    [Number.NaN, '0.00'],
    [-0, '0.00'],
  ])('%s cents read %s', (cents, text) => {
    expect(formatMoney(cents)).toBe(text)
  })
})

describe('toCents', () => {
  test.each([
    [0.1 + 0.2, 30],
    [19.99, 1999],
    [1234.5, 123450],
    ['88.8', 8880],
    ['', 0],
    [null, 0],
    [undefined, 0],
    ['abc', 0],
    [Infinity, 0],
    [-0.001, 0],
  ])('%s yuan is %s cents', (yuan, cents) => {
    expect(toCents(yuan)).toBe(cents)
  })
})

describe('time texts', () => {
  test('are zero-padded local dates and times', () => {
    const now = at(2026, 3, 5, 7, 8, 9)
    expect(todayText(now)).toBe('2026-03-05')
    expect(nowText(now)).toBe('2026-03-05 07:08:09')
    expect(monthStartText(now)).toBe('2026-03-01')
  })

  test.each([
    ['月', at(2026, 11, 6), '2026-11'],
    ['季', at(2026, 11, 6), '2026Q4'],
    ['季', at(2026, 1, 31), '2026Q1'],
    ['季', at(2026, 3, 31), '2026Q1'],
    ['季', at(2026, 4, 1), '2026Q2'],
    ['年', at(2026, 11, 6), '2026'],
    ['一次性', at(2026, 11, 6), '2026-11-06'],
    ['', at(2026, 2, 6), '2026-02'],
    ['周', at(2026, 2, 6), '2026-02'],
  ])('defaultPeriod(%s) on %s is %s', (cycle, now, period) => {
    expect(defaultPeriod(cycle, now)).toBe(period)
  })

  // A zoned time shows in local time: the expectation is built from the same instant.
  const utc = new Date(Date.UTC(2026, 11, 1, 23, 5))
  const localOfUtc = `${todayText(utc)} ${nowText(utc).slice(11, 16)}`
  test.each([
    ['2026-12-01 14:05:09', '2026-12-01 14:05', '2026-12-01'],
    ['2026-12-01 14:05', '2026-12-01 14:05', '2026-12-01'],
    ['2026-12-01T14:05', '2026-12-01 14:05', '2026-12-01'],
    [' 2026-12-01 ', '2026-12-01', '2026-12-01'],
    ['2026/12/1 9:05', '2026-12-01 09:05', '2026-12-01'],
    ['2026-12-01T23:05:00Z', localOfUtc, localOfUtc.slice(0, 10)],
    [at(2026, 3, 5, 7, 8, 9), '2026-03-05 07:08', '2026-03-05'],
    ['', '', ''],
    [null, '', ''],
    [undefined, '', ''],
    // No real day or time: shown as stored, never turned into another day.
    ['2026-02-30', '2026-02-30', '2026-02-30'],
    ['2026-12-01 25:00', '2026-12-01 25:00', '2026-12-01 25:00'],
    ['长期', '长期', '长期'],
    ['2026-11', '2026-11', '2026-11'],
    [new Date(NaN), '', ''],
  ])('%j shows as %j, its date %j', (value, dateTime, date) => {
    expect(formatDateTime(value)).toBe(dateTime)
    expect(formatDate(value)).toBe(date)
  })

  test('periodHint names the form of each cycle', () => {
    expect(periodHint('月')).toBe('按月，例如 2026-11')
    expect(periodHint('季')).toBe('按季，例如 2026Q4')
    expect(periodHint('年')).toBe('按年，例如 2026')
    expect(periodHint('一次性')).toBe('一次性，例如 2026-11-06')
    expect(periodHint('')).toBe('请输入费用期间')
    expect(periodHint('toString')).toBe('请输入费用期间')
  })
})

describe('attachment lists', () => {
  test.each([
    ['["a/1.png","b/2.pdf"]', ['a/1.png', 'b/2.pdf']],
    ['[]', []],
    ['', []],
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['"a.png"', []],
    ['["a.png", 3, null]', ['a.png']],
  ])('parseList(%s)', (text, list) => {
    expect(parseList(text)).toEqual(list)
  })

  test.each([
    ['owner/1.JPG', true],
    ['owner/1.jpeg', true],
    ['x.Png', true],
    ['x.webp', true],
    ['x.pdf', false],
    ['png', false],
    ['x.png.pdf', false],
    ['', false],
    [undefined, false],
  ])('isImagePath(%s) is %s', (path, image) => {
    expect(isImagePath(path)).toBe(image)
  })
})

test('statusColor gives each listed text its colour and gray otherwise', () => {
  const table = {
    green: ['已结清', '有效', '正常', '启用', '已完成', '已入住', '在场', '在用'],
    amber: ['部分缴纳', '即将到期', '维修中', '中度', '轻度'],
    blue: ['待派单', '未生效', '出租', '未到期'],
    red: ['未缴纳', '已到期', '驳回', '停用', '重度'],
    gray: ['已失效', '空置', '已离开', '空闲', '', '其他', 'constructor'],
  }
  for (const [color, texts] of Object.entries(table)) {
    for (const text of texts) expect(statusColor(text), text).toBe(color)
  }
})
