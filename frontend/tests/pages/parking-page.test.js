// The parking page against a fake back end: what it loads and reloads, the banner, the
// ways into the vehicle dialog, renewal, and read-only controls.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Parking from '../../src/pages/Parking.vue'
import { uiState, answerConfirm } from '../../src/state.js'
import { button, fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const space = {
  id: 7,
  code: 'A-001',
  ptype: '固定',
  area: 'B 区',
  houseId: 2,
  rentCents: 15000,
  status: '空闲',
  remark: '',
  roomText: '3栋1801',
  vehicleCount: 0,
}
const car = {
  id: 9,
  plateNo: '粤B12345',
  color: '',
  vtype: '',
  ownerName: '李四',
  phone: '',
  parkingId: 7,
  houseId: 2,
  expireDate: '2026-11-09',
  remark: '',
  parkingCode: 'A-001',
  roomText: '3栋1801',
  expireState: '即将到期',
  daysLeft: 3,
}
const expiring = (n) => Array.from({ length: n }, (_, i) => ({ ...car, id: i + 1, plateNo: `粤B0000${i}` }))

let calls
let handlers
beforeEach(() => {
  resetState()
  handlers = {
    RoomOptions: () => [{ id: 2, roomText: '3栋1801', area: 0, owner: '', status: '' }],
    ListDict: () => [
      { id: 1, dtype: '车位类型', value: '临时', sort: 1, enabled: true },
      { id: 2, dtype: '车位类型', value: '人防', sort: 2, enabled: false },
    ],
    ParkingOptions: () => [space],
    ExpiringVehicles: () => expiring(5),
    ListParkings: () => ({ list: [space], total: 1 }),
    ListVehicles: () => ({ list: [car], total: 1 }),
    SaveParking: () => null,
    SaveVehicle: () => null,
    RenewVehicle: () => '2027-11-09',
  }
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  answerConfirm(false)
  delete window.hollenby
})

const open = (user) => mountPage(Parking, user)
const since = (n) =>
  calls
    .slice(n)
    .map((c) => c[0])
    .sort()
const dialog = (w, title) => w.findAll('.modal').find((m) => m.find('.modal-title').text() === title)

describe('loading', () => {
  test('loads both lists and every option at once; the banner names four and 等', async () => {
    const w = await open(users.admin)
    expect(since(0)).toEqual([
      'ExpiringVehicles',
      'ListDict',
      'ListParkings',
      'ListVehicles',
      'ParkingOptions',
      'RoomOptions',
    ])
    expect(w.find('[data-banner-text]').text()).toBe(
      '有 5 辆车停车费已到期或将在 7 天内到期：粤B00000（2026-11-09）、粤B00001（2026-11-09）、粤B00002（2026-11-09）、粤B00003（2026-11-09）等',
    )
    await button(w, '查看车辆').trigger('click')
    expect(w.find('[data-table="vehicles"]').text()).toContain('（3 天）')
    expect(calls.filter((c) => c[0] === 'ListVehicles')).toHaveLength(1) // switching does not reload
  })

  test('failing choices and banner stay silent; a read-only user sees 只读 and no create buttons', async () => {
    handlers.ExpiringVehicles = () => {
      throw new Error('当前账号没有该功能的访问权限')
    }
    handlers.ParkingOptions = handlers.ExpiringVehicles
    const w = await open({ ...users.staff, perms: 'parking' })
    expect(uiState.toast).toBeNull()
    expect(w.find('[data-banner="expiring"]').exists()).toBe(false)
    expect(button(w, '新增车位')).toBeUndefined()
    expect(button(w, '登记车辆')).toBeUndefined()
    expect(w.find('[data-table="spaces"] .read-only').text()).toBe('只读')
  })
})

describe('changes', () => {
  test('a saved space reloads the vehicles too, whose rows show its code', async () => {
    const w = await open(users.admin)
    await w
      .find('[data-table="spaces"] tbody tr')
      .findAll('button')
      .find((b) => b.text() === '编辑')
      .trigger('click')
    const d = () => dialog(w, '编辑车位') // the wrapper is looked up again after each render
    expect(d().find('[data-field="rent"]').element.value).toBe('150.00')
    await d().find('[data-field="code"]').setValue(' B-001 ')
    const n = calls.length
    await button(d(), '保存').trigger('click')
    await flushPromises()
    expect(calls.find((c) => c[0] === 'SaveParking')[1]).toMatchObject({
      id: 7,
      code: 'B-001',
      rentCents: 15000,
      ptype: '固定',
    })
    expect(since(n)).toEqual(['ListParkings', 'ListVehicles', 'ParkingOptions', 'SaveParking'])
  })

  test('登记车辆 on a space row binds that space and its house; the plate is sent as typed', async () => {
    const w = await open(users.admin)
    await w
      .find('[data-table="spaces"] tbody tr')
      .findAll('button')
      .find((b) => b.text() === '登记车辆')
      .trigger('click')
    const d = () => dialog(w, '登记车辆')
    expect(d().find('[data-field="space"]').element.value).toBe('7')
    expect(d().find('[data-field="house"]').element.value).toBe('2')
    await d().find('[data-field="plate"]').setValue('粤A D12345')
    expect(d().find('[data-field="plate"]').element.value).toBe('粤A D12345')
    await button(d(), '保存').trigger('click')
    expect(d().find('.error-line').text()).toBe('请填写车主姓名')
    await d().find('[data-field="owner"]').setValue('王五')
    const n = calls.length
    await button(d(), '保存').trigger('click')
    await flushPromises()
    expect(calls.find((c) => c[0] === 'SaveVehicle')[1]).toMatchObject({
      plateNo: '粤A D12345',
      parkingId: 7,
      houseId: 2,
    })
    expect(since(n)).toEqual(['ExpiringVehicles', 'ListParkings', 'ListVehicles', 'ParkingOptions', 'SaveVehicle'])
  })

  test('a renewal sends months and cents, toasts the answered date and reloads vehicles and banner', async () => {
    const w = await open(users.admin)
    await button(w, '查看车辆').trigger('click')
    await w
      .find('[data-table="vehicles"] tbody tr')
      .findAll('button')
      .find((b) => b.text() === '续费')
      .trigger('click')
    const d = () => dialog(w, '停车费续费')
    expect(d().find('.modal-sub').text()).toBe('粤B12345 · 当前到期日 2026-11-09')
    await d().find('[data-field="months"]').setValue('3')
    await d().find('[data-field="amount"]').setValue('150.5')
    const n = calls.length
    await button(d(), '确认续费').trigger('click')
    await flushPromises()
    expect(calls[n]).toEqual(['RenewVehicle', 9, 3, 15050])
    expect(uiState.toast.message).toBe('续费成功，新到期日 2027-11-09')
    expect(since(n)).toEqual(['ExpiringVehicles', 'ListVehicles', 'RenewVehicle'])
  })
})
