// The notices page against a fake back end: the excerpt, open-ended dates, read-only
// controls and a body shown as text.
import { afterEach, beforeEach, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Notices from '../../src/pages/Notices.vue'
import { excerpt } from '../../src/pages/notices/forms.js'
import { fakeApp, mountPage, resetState, users } from '../helpers.js'

const body = '<img src=x onerror=alert(1)>\n第二行'
const notice = (id, extra = {}) => ({
  id,
  title: `公告${id}`,
  content: body,
  ntype: '通知',
  startDate: '2026-11-06',
  endDate: '',
  publisher: '王经理',
  publishedAt: '2026-11-06 08:30:15',
  status: '有效',
  createdAt: '2026-11-06 08:30:15',
  ...extra,
})

beforeEach(() => {
  resetState()
  fakeApp({
    ListDict: () => [{ id: 1, dtype: '公告类型', value: '停水停电', sort: 1, enabled: true }],
    ListNotices: () => ({ list: [notice(1), notice(2, { endDate: '2026-11-30', status: '已失效' })], total: 2 }),
    SaveNotice: () => null,
  })
})
afterEach(() => {
  delete window.hollenby
})

const open = (user) => mountPage(Notices, user)

test('the excerpt is 36 characters and "…" only past them', () => {
  const a36 = '停'.repeat(36)
  expect(excerpt(a36)).toBe(a36)
  expect(excerpt(`${a36}水`)).toBe(`${a36}…`)
})

test('a read-only user sees 查看 only; the view keeps the body as text', async () => {
  const w = await open({ ...users.staff, perms: 'notice' })
  const rows = w.findAll('tbody tr')
  expect(rows[0].findAll('button').map((b) => b.text())).toEqual(['查看'])
  expect(rows[0].findAll('td')[3].text()).toBe('长期')
  expect(w.find('tbody img').exists()).toBe(false)
  await rows[0].find('button').trigger('click')
  const view = w.find('.modal')
  expect(view.find('.modal-sub').text()).toBe('通知 · 王经理 · 2026-11-06 08:30')
  expect(view.text()).toContain('长期有效')
  expect(view.find('.text-block').element.textContent).toBe(body)
  expect(view.find('.text-block img').exists()).toBe(false)
})

test('a new notice starts with the first enabled type and today; the editor sees the edit controls', async () => {
  const w = await open(users.admin)
  expect(
    w
      .findAll('tbody tr')[0]
      .findAll('button')
      .map((b) => b.text()),
  ).toEqual(['查看', '编辑', '删除'])
  await w
    .findAll('button')
    .find((b) => b.text() === '发布公告')
    .trigger('click')
  const d = () => w.find('.modal')
  expect(d().find('.modal-title').text()).toBe('发布公告')
  expect(d().find('select').element.value).toBe('停水停电')
  await d()
    .findAll('button')
    .find((b) => b.text() === '保存并发布')
    .trigger('click')
  await flushPromises()
  expect(d().find('.error-line').text()).toBe('请填写公告标题')
})
