import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import {
  askConfirm,
  answerConfirm,
  canEdit,
  canView,
  goPage,
  showToast,
  uiState,
  visibleNavGroups,
} from '../src/state.js'
import { pages } from '../src/pages/index.js'
import { resetState, users } from './helpers.js'

beforeEach(resetState)

const keys = pages.map((p) => p.key)
const visible = () => keys.filter(canView)
const editable = () => keys.filter(canEdit)

describe('page permissions', () => {
  test('follow the lists the sign-in answer carries', () => {
    uiState.user = users.cashier
    expect(visible()).toEqual(users.cashier.pages)
    expect(editable()).toEqual(users.cashier.writes)
    uiState.user = { ...users.admin, pages: ['logs'], writes: ['logs'] }
    expect(visible()).toEqual(['logs'])
    expect(editable()).toEqual(['logs'])
  })

  test('nobody signed in, or an answer without lists, sees and edits nothing', () => {
    expect(visible()).toEqual([])
    expect(editable()).toEqual([])
    uiState.user = /** @type {any} */ ({ id: 1, username: 'admin', name: '王经理', role: '管理员', perms: '' })
    expect(visible()).toEqual([])
    expect(editable()).toEqual([])
  })

  test('the sidebar drops items and groups the user may not open', () => {
    uiState.user = users.engineer
    expect(visibleNavGroups().map((g) => [g.title, g.items.map((i) => i.title)])).toEqual([
      ['工作台', ['首页看板']],
      ['日常业务', ['房屋业主档案', '报修工单', '访客登记']],
      ['经营管理', ['公告通知', '统计报表']],
    ])
    uiState.user = users.newcomer
    expect(visibleNavGroups()).toEqual([])
  })

  test('goPage changes the page only when the user may open it', () => {
    uiState.user = users.engineer
    expect(goPage('workorder')).toBe(true)
    expect(uiState.page).toBe('workorder')
    expect(goPage('fees')).toBe(false)
    expect(uiState.page).toBe('workorder')
  })
})

describe('page after sign-in', () => {
  test.each([
    ['staff', 'houses'],
    ['newcomer', 'dashboard'],
    ['engineer', 'dashboard'],
  ])('%s lands on %s', (who, page) => {
    uiState.user = users[who]
    expect(uiState.page).toBe(page)
  })

  test('a page the new user may open is kept', () => {
    uiState.page = 'report'
    uiState.user = users.cashier
    expect(uiState.page).toBe('report')
    uiState.user = null
    uiState.page = 'ledger'
    uiState.user = users.cashier
    expect(uiState.page).toBe('dashboard')
  })
})

describe('toast', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  test('a done action hides after 1800 ms, a refusal after 4000; a second toast replaces the first and gets its full time', () => {
    showToast('已保存')
    expect(uiState.toast).toMatchObject({ message: '已保存', type: 'success' })
    vi.advanceTimersByTime(1799)
    expect(uiState.toast?.message).toBe('已保存')
    showToast('保存失败', 'error')
    expect(uiState.toast).toMatchObject({ message: '保存失败', type: 'error' })
    vi.advanceTimersByTime(3999)
    expect(uiState.toast?.message).toBe('保存失败')
    vi.advanceTimersByTime(1)
    expect(uiState.toast).toBeNull()
    showToast('已保存')
    vi.advanceTimersByTime(1800)
    expect(uiState.toast).toBeNull()
  })
})

describe('askConfirm', () => {
  test('opens with the defaults and answers true or false', async () => {
    const yes = askConfirm('确定吗？')
    expect(uiState.confirm).toMatchObject({
      title: '操作确认',
      message: '确定吗？',
      danger: false,
      confirmText: '确定',
    })
    answerConfirm(true)
    await expect(yes).resolves.toBe(true)
    expect(uiState.confirm).toBeNull()

    const no = askConfirm('确定删除吗？', '删除房屋', true, '删除')
    expect(uiState.confirm).toMatchObject({ title: '删除房屋', danger: true, confirmText: '删除' })
    answerConfirm(false)
    await expect(no).resolves.toBe(false)
  })

  test('a second question declines the one still open', async () => {
    const first = askConfirm('第一个')
    const second = askConfirm('第二个')
    await expect(first).resolves.toBe(false)
    expect(uiState.confirm.message).toBe('第二个')
    answerConfirm(true)
    await expect(second).resolves.toBe(true)
  })
})
