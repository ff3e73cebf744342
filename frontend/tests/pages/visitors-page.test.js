// The visitors page against a fake back end: options for roles without houses, the host
// taken from the room, times sent with seconds 00, leave only while on site, text as text.
import { afterEach, beforeEach, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Visitors from '../../src/pages/Visitors.vue'
import { uiState, answerConfirm } from '../../src/state.js'
import { button, fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const visitor = (id, state, extra = {}) => ({
  id,
  name: `访客${id}`,
  phone: '',
  houseId: 1,
  hostName: '张三',
  reason: '<img src=x onerror=alert(1)>',
  visitTime: '2026-11-06 08:30:15',
  leaveTime: state === '已离开' ? '2026-11-06 09:00:00' : '',
  registrar: '门岗',
  roomText: '3栋1801',
  state,
  createdAt: '2026-11-06 08:30:15',
  ...extra,
})

let calls
let handlers
beforeEach(() => {
  resetState()
  handlers = {
    HouseBuildings: () => ['3'],
    RoomOptions: () => [
      { id: 1, roomText: '3栋1801', area: 0, owner: '张三', status: '已入住' },
      { id: 2, roomText: '3栋1802', area: 0, owner: '', status: '空置' },
    ],
    ListVisitors: () => ({ list: [visitor(1, '在场'), visitor(2, '已离开')], total: 2 }),
    SaveVisitor: () => null,
    SetVisitorLeave: () => null,
  }
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  answerConfirm(false)
  delete window.hollenby
})

const open = (user) => mountPage(Visitors, user)
const lastCall = (name) => calls.filter((c) => c[0] === name).at(-1)

test('a 普通员工 with only visitor opens without a refusal and reads 只读', async () => {
  handlers.HouseBuildings = () => {
    throw new Error('当前账号没有该功能的访问权限')
  }
  const w = await open({ ...users.staff, perms: 'visitor' })
  expect(uiState.toast).toBeNull()
  expect(button(w, '访客登记')).toBeUndefined()
  expect(w.findAll('tbody .read-only').map((c) => c.text())).toEqual(['只读', '只读'])
  // typed text as text
  expect(w.find('tbody img').exists()).toBe(false)
  expect(w.find('tbody .reason').text()).toBe('<img src=x onerror=alert(1)>')
})

test('登记离开 only while on site; an edit sends the times with seconds 00', async () => {
  const w = await open(users.admin)
  const rows = w.findAll('tbody tr')
  expect(rows[0].findAll('button').map((b) => b.text())).toEqual(['登记离开', '编辑', '删除'])
  expect(rows[1].findAll('button').map((b) => b.text())).toEqual(['编辑', '删除'])
  await button(rows[0], '编辑').trigger('click')
  await button(w.find('.modal'), '保存').trigger('click')
  await flushPromises()
  expect(lastCall('SaveVisitor')[1]).toMatchObject({
    id: 1,
    visitTime: '2026-11-06 08:30:00',
    leaveTime: '',
    registrar: '',
  })
  expect(uiState.toast.message).toBe('访客记录已更新')
})

test('a visitor without a typed host gets the room owner, or none', async () => {
  const w = await open(users.admin)
  await button(w, '访客登记').trigger('click')
  const d = () => w.find('.modal')
  await d().find('input').setValue('王五')
  expect(
    d()
      .findAll('select')[0]
      .findAll('option')
      .map((o) => o.text()),
  ).toEqual(['请选择来访房号', '3栋1801（张三）', '3栋1802（未登记）'])
  await d().findAll('select')[0].findAll('option')[1].setSelected()
  await button(d(), '保存').trigger('click')
  await flushPromises()
  expect(lastCall('SaveVisitor')[1]).toMatchObject({ name: '王五', houseId: 1, hostName: '张三' })
  await button(w, '访客登记').trigger('click')
  await w.find('.modal input').setValue('赵六')
  await w.find('.modal select').findAll('option')[2].setSelected()
  await button(w.find('.modal'), '保存').trigger('click')
  await flushPromises()
  expect(lastCall('SaveVisitor')[1]).toMatchObject({ houseId: 2, hostName: '' })
})
