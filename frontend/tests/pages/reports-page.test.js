import { beforeEach, describe, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { fakeApp, resetState, users } from '../helpers.js'
import { uiState } from '../../src/state.js'
import { RANGE_REVERSED, useReports } from '../../src/pages/reports/useReports.js'
import { greeting, openArrears, openWorkOrders, overduePill, rateClass } from '../../src/pages/dashboard/dashboard.js'
import { axisYuan, trendLabels } from '../../src/pages/dashboard/trend.js'

const feeAnswer = (group) => ({
  rows: [{ group, households: 1, receivableCents: 100, receivedCents: 50, arrearsCents: 50, rate: 50 }],
  total: { group: '合计', households: 1, receivableCents: 100, receivedCents: 50, arrearsCents: 50, rate: 50 },
})

function backEnd(overrides = {}) {
  return fakeApp({
    GetFeeReport: (from, to, building, groupBy) => feeAnswer(groupBy === 'item' ? '物业服务费' : '3栋'),
    GetWorkOrderReport: () => ({
      total: 3,
      pending: 1,
      processing: 1,
      done: 1,
      rejected: 0,
      doneRate: 33.3,
      avgHours: 3.2,
      typeRows: [],
      statusRows: [],
    }),
    GetLedgerReport: () => ({ rows: [], categories: [], incomeCents: 0, expenseCents: 0, balanceCents: 0 }),
    ExportFeeReport: () => '/tmp/a.xlsx',
    ExportWorkOrderReport: () => '',
    ExportLedgerReport: () => '/tmp/c.xlsx',
    ...overrides,
  })
}

describe('reports state', () => {
  beforeEach(resetState)

  test('exports follow the filter of the last successful load, not the one typed since', async () => {
    const calls = backEnd()
    const r = useReports()
    Object.assign(r.filter, { from: '2026-11-01', to: '2026-11-30', building: '3', groupBy: 'item' })
    expect(await r.load()).toBe(true)
    expect(r.fee.rows[0].group).toBe('物业服务费')
    Object.assign(r.filter, { from: '2026-12-01', to: '2026-01-01', building: '', groupBy: 'building' })
    expect(await r.load()).toBe(false)
    expect(uiState.toast?.message).toBe(RANGE_REVERSED)
    expect(r.shown.value?.groupBy).toBe('item')

    const before = calls.length
    await r.exportTab('fee')
    await r.exportTab('workorder')
    expect(calls.slice(before)).toEqual([
      ['ExportFeeReport', '2026-11-01', '2026-11-30', '3', 'item'],
      ['ExportWorkOrderReport', '2026-11-01', '2026-11-30'],
    ])
  })

  test('a failing report is one toast and keeps every figure on screen', async () => {
    let fail = false
    backEnd({
      GetLedgerReport: () => {
        if (fail) throw new Error('数据库忙')
        return { rows: [], categories: [], incomeCents: 500, expenseCents: 0, balanceCents: 500 }
      },
    })
    const r = useReports()
    await r.load()
    fail = true
    r.filter.groupBy = 'item'
    expect(await r.load()).toBe(false)
    expect(uiState.toast?.message).toBe('数据库忙')
    expect(r.fee.rows[0].group).toBe('3栋')
    expect(r.ledger.incomeCents).toBe(500)
    expect(r.shown.value?.groupBy).toBe('building')
  })

  test('nothing to export before a load succeeded', async () => {
    const calls = backEnd({
      GetFeeReport: () => {
        throw new Error('x')
      },
    })
    const r = useReports()
    await r.load()
    await r.exportTab('fee')
    expect(calls.filter(([name]) => name.startsWith('Export'))).toEqual([])
    await flushPromises()
  })
})

describe('dashboard helpers', () => {
  beforeEach(resetState)

  test.each([
    [5, '夜深了'],
    [6, '早上好'],
    [11, '早上好'],
    [12, '中午好'],
    [14, '下午好'],
    [18, '晚上好'],
    [23, '晚上好'],
  ])('greeting at %i is %s', (hour, text) => expect(greeting(hour)).toBe(text))

  test('pills and rate colours at their edges', () => {
    expect(overduePill(0)).toEqual({ cls: '', text: '未到期' })
    expect(overduePill(1)).toEqual({ cls: 'warn', text: '逾期 1 天' })
    expect(overduePill(90).cls).toBe('warn')
    expect(overduePill(91).cls).toBe('hot')
    expect(rateClass(80)).toBe('text-green')
    expect(rateClass(79.9)).toBe('text-red')
  })

  test('shortcuts hand over the tab only to a user who may open the page', () => {
    uiState.user = users.engineer // no fees page
    openArrears()
    expect([uiState.page, uiState.feeTab]).toEqual(['dashboard', 'ledger'])
    uiState.workorderStatus = '已完成'
    openWorkOrders()
    expect([uiState.page, uiState.workorderStatus]).toEqual(['workorder', ''])
    uiState.user = users.cashier
    openArrears()
    expect([uiState.page, uiState.feeTab]).toEqual(['fees', 'arrears'])
  })

  test('trend axis texts', () => {
    expect(trendLabels(['2025-12', '2026-01', '2026-02'])).toEqual(['2025年12月', '2026年1月', '2月'])
    expect(axisYuan(123456)).toBe('¥1235')
    expect(axisYuan(150000000)).toBe('¥150万')
    expect(axisYuan(1230000)).toBe('¥1.2万')
  })
})
