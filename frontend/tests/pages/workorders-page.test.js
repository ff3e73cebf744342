// The work-order page against a fake back end: the tab counts behind the foot and the pager,
// options loaded for roles without houses, read-only controls, the action dialogs' own checks,
// and typed text shown as text.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import WorkOrders from '../../src/pages/WorkOrders.vue'
import { uiState, answerConfirm } from '../../src/state.js'
import { button, fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const order = (id, status, extra = {}) => ({
  id,
  orderNo: `WX-2026-000${id}`,
  houseId: 1,
  location: '',
  wtype: '水电故障',
  content: '漏水',
  urgent: '普通',
  phone: '',
  images: '[]',
  status,
  assignee: '',
  dispatchTime: '',
  result: '',
  materials: '',
  finishTime: '',
  rejectReason: '',
  createdAt: '2026-11-06 08:30:15',
  updatedAt: '2026-11-06 08:30:15',
  roomText: '3栋1801',
  ownerName: '张三',
  ...extra,
})
const script = '<img src=x onerror=alert(1)>'

let calls
let handlers
beforeEach(() => {
  resetState()
  handlers = {
    HouseBuildings: () => ['3'],
    RoomOptions: () => [{ id: 1, roomText: '3栋1801', area: 0, owner: '张三', status: '已入住' }],
    ListDict: () => [
      { id: 1, dtype: '报修类型', value: '水电故障', sort: 1, enabled: true },
      { id: 2, dtype: '报修类型', value: '停用的', sort: 2, enabled: false },
    ],
    EngineerOptions: () => [{ id: 3, name: '李师傅', role: '工程维修' }],
    // 3 of 40 orders are done
    ListWorkOrders: (q) => ({
      list:
        q.status === '已完成'
          ? [order(1, '已完成'), order(2, '已完成'), order(3, '已完成')].slice((q.page - 1) * q.size)
          : [order(4, '待派单'), order(5, '维修中')],
      total: 40,
      pending: 30,
      processing: 5,
      done: 3,
      rejected: 2,
    }),
    GetWorkOrder: (id) => order(id, id === 5 ? '维修中' : '待派单', { content: script, result: '' }),
    DispatchWorkOrder: () => null,
    FinishWorkOrder: () => null,
    RejectWorkOrder: () => null,
    SaveWorkOrder: () => 9,
  }
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  answerConfirm(false)
  delete window.hollenby
})

const open = (user) => mountPage(WorkOrders, user)
const dialog = (w, title) => w.findAll('.modal').find((m) => m.find('.modal-title').text() === title)
const lastCall = (name) => calls.filter((c) => c[0] === name).at(-1)

describe('tabs', () => {
  test('under a tab the foot and the pager count that tab; 全部 keeps the sum', async () => {
    uiState.workorderStatus = '已完成'
    const w = await open(users.admin)
    expect(lastCall('ListWorkOrders')[1]).toMatchObject({ page: 1, size: 20, status: '已完成' })
    expect(w.find('.list-foot-info').text()).toContain('共 3 条工单')
    expect(w.find('.pager-total').text()).toBe('共 3 条')
    expect(
      w
        .findAll('.pager-btn')
        .map((b) => b.text())
        .filter((t) => /^\d+$/.test(t)),
    ).toEqual(['1'])
    const tabs = w.findAll('[role=tab]').map((t) => t.text())
    expect(tabs).toEqual(['全部 40', '待派单 30', '维修中 5', '已完成 3', '驳回 2'])

    await w.findAll('[role=tab]')[0].trigger('click')
    await flushPromises()
    expect(uiState.workorderStatus).toBe('')
    expect(w.find('.list-foot-info').text()).toContain('共 40 条工单')
  })

  test('重置 clears the filters and keeps the tab', async () => {
    uiState.workorderStatus = '维修中'
    const w = await open(users.admin)
    await w.find('.filter-bar input').setValue('漏水')
    await button(w, '重置').trigger('click')
    await flushPromises()
    expect(lastCall('ListWorkOrders')[1]).toMatchObject({ keyword: '', status: '维修中', page: 1 })
  })
})

describe('roles', () => {
  test('a 普通员工 with only workorder opens without a refusal and sees only 详情', async () => {
    handlers.HouseBuildings = () => {
      throw new Error('当前账号没有该功能的访问权限')
    }
    const w = await open({ ...users.staff, perms: 'workorder' })
    expect(uiState.toast).toBeNull()
    expect(w.findAll('.filter-bar option').map((o) => o.text())).toEqual(['全部楼栋'])
    expect(button(w, '登记报修')).toBeUndefined()
    expect(w.findAll('tbody button').map((b) => b.text())).toEqual(['详情', '详情'])
    await w.findAll('tbody button')[0].trigger('click')
    await flushPromises()
    expect(
      dialog(w, '工单详情')
        .findAll('.modal-foot button')
        .map((b) => b.text()),
    ).toEqual(['关闭'])
  })
})

describe('dialogs', () => {
  test('typed text is shown as text, line breaks by style', async () => {
    const w = await open(users.admin)
    await w.findAll('tbody button')[0].trigger('click')
    await flushPromises()
    const detail = dialog(w, '工单详情')
    expect(detail.find('.text-block').text()).toBe(script)
    expect(detail.find('.text-block img').exists()).toBe(false)
    expect(detail.findAll('.modal-foot button').map((b) => b.text())).toEqual(['关闭', '删除', '编辑', '派单'])
  })

  test('dispatch needs a worker; dispatching reloads the list and the detail', async () => {
    const w = await open(users.admin)
    await w.findAll('tbody button')[0].trigger('click')
    await flushPromises()
    await button(dialog(w, '工单详情'), '派单').trigger('click')
    const d = () => dialog(w, '工单派单')
    expect(
      d()
        .findAll('option')
        .map((o) => o.text()),
    ).toEqual(['请选择维修人员', '李师傅（工程维修）'])
    await button(d(), '确认派单').trigger('click')
    await flushPromises()
    expect(d().find('.error-line').text()).toBe('请选择维修人员')
    await d().find('select').setValue('李师傅')
    const before = calls.length
    await button(d(), '确认派单').trigger('click')
    await flushPromises()
    expect(
      calls
        .slice(before)
        .map((c) => c[0])
        .sort(),
    ).toEqual(['DispatchWorkOrder', 'GetWorkOrder', 'ListWorkOrders'])
    expect(lastCall('DispatchWorkOrder')).toEqual(['DispatchWorkOrder', 4, '李师傅'])
    expect(uiState.toast.message).toBe('派单成功')
  })

  test('a reject reason of nine characters stays in the dialog; ten are sent as typed', async () => {
    const w = await open(users.admin)
    await w.findAll('tbody tr')[1].find('button').trigger('click') // 详情 of the order under repair
    await flushPromises()
    await button(dialog(w, '工单详情'), '驳回').trigger('click')
    const d = () => dialog(w, '驳回工单')
    await d().find('textarea').setValue('  现场无人无法入户维  ')
    await button(d(), '确认驳回').trigger('click')
    await flushPromises()
    expect(d().find('.error-line').text()).toBe('驳回原因不得少于 10 个字')
    expect(lastCall('RejectWorkOrder')).toBeUndefined()
    await d().find('textarea').setValue('现场无人无法入户维修 ')
    await button(d(), '确认驳回').trigger('click')
    await flushPromises()
    expect(lastCall('RejectWorkOrder')).toEqual(['RejectWorkOrder', 5, '现场无人无法入户维修 '])
  })

  test('a cleared finish time is sent empty; a set one with seconds 00', async () => {
    const w = await open(users.admin)
    const finish = () => w.findAll('tbody button').find((b) => b.text() === '完工')
    await finish().trigger('click')
    let d = () => dialog(w, '完工归档')
    await d().find('textarea').setValue('更换阀门')
    await d().find('.date-input input').setValue('2026-11-06 10:05')
    await button(d(), '确认完工').trigger('click')
    await flushPromises()
    expect(lastCall('FinishWorkOrder')).toEqual(['FinishWorkOrder', 5, '更换阀门', '', '2026-11-06 10:05:00'])
    await finish().trigger('click')
    d = () => dialog(w, '完工归档')
    await d().find('textarea').setValue('更换阀门')
    await d().find('.date-input input').setValue('')
    await button(d(), '确认完工').trigger('click')
    await flushPromises()
    expect(lastCall('FinishWorkOrder')[4]).toBe('')
  })

  test('registering checks content and place first, then sends the images as JSON text', async () => {
    const w = await open(users.admin)
    await button(w, '登记报修').trigger('click')
    const d = () => dialog(w, '登记报修')
    expect(
      d()
        .findAll('select')[1]
        .findAll('option')
        .map((o) => o.text()),
    ).toEqual(['水电故障'])
    await button(d(), '保存').trigger('click')
    await flushPromises()
    expect(d().find('.error-line').text()).toBe('请填写报修内容')
    await d().find('textarea').setValue('灯不亮')
    await button(d(), '保存').trigger('click')
    await flushPromises()
    expect(d().find('.error-line').text()).toBe('请选择房号或填写公共区域位置')
    await d().findAll('input')[0].setValue('3栋大堂')
    await button(d(), '保存').trigger('click')
    await flushPromises()
    expect(lastCall('SaveWorkOrder')[1]).toMatchObject({
      id: 0,
      houseId: 0,
      location: '3栋大堂',
      wtype: '水电故障',
      urgent: '普通',
      images: '[]',
    })
    expect(uiState.toast.message).toBe('报修已登记')
  })
})
