// The houses page against a fake back end: what it loads and when, read-only controls,
// the owner dialog's ways in and its attachment list, exports and thumbnails.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import Houses from '../../src/pages/Houses.vue'
import { uiState, answerConfirm } from '../../src/state.js'
import { button, fakeAppOver, mountPage, resetState, users } from '../helpers.js'

const house = (id, roomText, extra = {}) => ({
  id,
  buildingNo: '3',
  unitNo: '',
  roomNo: String(id),
  roomText,
  area: 0,
  propertyType: '住宅',
  status: '空置',
  handoverDate: '',
  remark: '',
  ownerName: '',
  ownerPhone: '',
  ownerCount: 0,
  ...extra,
})
const houseRows = [house(1, '3栋1801', { area: 89.5 }), house(2, '3栋2单元1801')]
const ownerRows = [
  {
    id: 5,
    houseId: 1,
    name: '张三',
    phone: '13800138000',
    idCard: '11010519491231002X',
    relation: '主业主',
    moveInDate: '2024-05-01',
    resident: true,
    remark: '',
    roomText: '3栋1801',
    attachments: '["attachments/a.png","attachments/b.pdf","attachments/c.webp"]',
  },
]
const rooms = [{ id: 1, roomText: '3栋1801', area: 89.5, owner: '张三', status: '已入住' }]

let calls
let handlers
beforeEach(() => {
  resetState()
  handlers = {
    HouseBuildings: () => ['3'],
    RoomOptions: () => rooms,
    ListHouses: () => ({ list: houseRows, total: 2 }),
    ListOwners: () => ({ list: ownerRows, total: 1 }),
    SaveOwner: () => null,
    SaveHouse: () => 1,
    DeleteHouse: () => null,
    UploadAttachment: () => null,
    GetAttachmentDataURL: (path) => `data:image/png;base64,${path}`,
    ExportHouses: () => '/data/exports/房屋档案.xlsx',
    ExportOwners: () => '/data/exports/业主档案.xlsx',
  }
  // late-bound, so a test may swap one answer after mounting
  calls = fakeAppOver(handlers)
})
afterEach(() => {
  answerConfirm(false)
  delete window.hollenby
})

const open = (user) => mountPage(Houses, user)
const names = () => calls.map((c) => c[0])
const since = (n) =>
  calls
    .slice(n)
    .map((c) => c[0])
    .sort()
const dialog = (w, title) => w.findAll('.modal').find((m) => m.find('.modal-title').text() === title)

describe('loading', () => {
  test('loads options and houses at once, and owners only on the first visit of their tab', async () => {
    const w = await open(users.admin)
    expect(names().sort()).toEqual(['HouseBuildings', 'ListHouses', 'RoomOptions'])
    expect(calls.find((c) => c[0] === 'ListHouses')[1]).toMatchObject({
      page: 1,
      size: 20,
      keyword: '',
      building: '',
      status: '',
    })
    expect(w.find('tbody td.num').text()).toBe('89.50 ㎡')
    expect(w.findAll('tbody tr')[1].find('td.num').text()).toBe('—')

    const tabs = w.findAll('[role=tab]')
    await tabs[1].trigger('click')
    await flushPromises()
    await tabs[0].trigger('click')
    await tabs[1].trigger('click')
    await flushPromises()
    expect(names().filter((n) => n === 'ListOwners')).toHaveLength(1)
    expect(w.find('tbody').text()).toContain('110105********002X')
  })

  test('a read-only user sees 只读 on both tabs and no create buttons, but may export', async () => {
    const w = await open(users.staff)
    expect(button(w, '新增房屋')).toBeUndefined()
    expect(button(w, '登记业主')).toBeUndefined()
    expect(w.findAll('tbody .read-only').map((c) => c.text())).toEqual(['只读', '只读'])
    await w.findAll('[role=tab]')[1].trigger('click')
    await flushPromises()
    expect(w.find('tbody .read-only').text()).toBe('只读')
    expect(button(w, '3 个')).toBeDefined()
    expect(button(w, '导出 Excel').attributes('disabled')).toBeUndefined()
  })
})

describe('owner dialog', () => {
  test('登记业主 on a house row opens a new owner in that house; saving reloads owners and houses', async () => {
    const w = await open(users.admin)
    await w.findAll('tbody tr')[0].findAll('button')[0].trigger('click')
    const d = dialog(w, '登记业主')
    expect(d.find('select').element.value).toBe('1')
    expect(d.find('input[type=checkbox]').element.checked).toBe(true)
    expect(d.findAll('.attach-chip')).toHaveLength(0)

    await d.find('input[placeholder=业主姓名]').setValue('李四')
    const before = calls.length
    await d.find('.modal-foot .btn-primary').trigger('click')
    await flushPromises()
    expect(calls[before]).toEqual([
      'SaveOwner',
      {
        id: 0,
        houseId: 1,
        name: '李四',
        phone: '',
        idCard: '',
        relation: '主业主',
        moveInDate: '',
        resident: true,
        remark: '',
        attachments: '[]',
      },
    ])
    expect(since(before + 1)).toEqual(['ListHouses', 'ListOwners', 'RoomOptions'])
    expect(dialog(w, '登记业主')).toBeUndefined()
    expect(uiState.toast.message).toBe('业主已登记')
  })

  test('owners loaded by a save before their tab opened follow a later house change', async () => {
    const w = await open(users.admin)
    await w.findAll('tbody tr')[0].findAll('button')[0].trigger('click')
    await dialog(w, '登记业主').find('input[placeholder=业主姓名]').setValue('李四')
    await dialog(w, '登记业主').find('.modal-foot .btn-primary').trigger('click')
    await flushPromises()

    // the house gets a unit: its owners' room text changes with it
    handlers.ListOwners = () => ({ list: [{ ...ownerRows[0], roomText: '3栋1单元1801' }], total: 1 })
    await w.findAll('tbody tr')[0].findAll('button')[1].trigger('click')
    await dialog(w, '编辑房屋').find('input[placeholder="例如 2"]').setValue('1')
    const before = calls.length
    await dialog(w, '编辑房屋').find('.modal-foot .btn-primary').trigger('click')
    await flushPromises()
    expect(since(before + 1)).toEqual(['HouseBuildings', 'ListHouses', 'ListOwners', 'RoomOptions'])
    await w.findAll('[role=tab]')[1].trigger('click')
    await flushPromises()
    expect(w.find('tbody td').text()).toBe('3栋1单元1801')
  })

  test('a refused save keeps the dialog open with the back end text', async () => {
    handlers.SaveOwner = () => {
      throw new Error('请选择房屋')
    }
    const w = await open(users.admin)
    await button(w, '登记业主').trigger('click')
    await dialog(w, '登记业主').find('.modal-foot .btn-primary').trigger('click')
    await flushPromises()
    expect(dialog(w, '登记业主').find('.error-line').text()).toBe('请选择房屋')
    expect(names()).not.toContain('ListOwners')
  })

  test('removing a chip and cancelling leaves the owner as stored; uploads append', async () => {
    const w = await open(users.admin)
    await w.findAll('[role=tab]')[1].trigger('click')
    await flushPromises()
    // looked up afresh each time: the stubbed teleport redraws its content
    const d = () => dialog(w, '编辑业主')
    const chips = () => d().findAll('.attach-chip')
    await button(w, '编辑').trigger('click')
    expect(chips().map((c) => c.find('.attach-name').text())).toEqual(['附件 1', '附件 2', '附件 3'])
    await chips()[0].find('.danger').trigger('click')
    expect(chips()).toHaveLength(2)
    await button(d(), '取消').trigger('click')

    await button(w, '编辑').trigger('click')
    expect(chips()).toHaveLength(3)

    await button(d(), '上传附件').trigger('click') // cancelled choice
    await flushPromises()
    handlers.UploadAttachment = () => ({ path: 'attachments/new.pdf', name: 'new.pdf', size: 9 })
    await button(d(), '上传附件').trigger('click')
    await flushPromises()
    expect(chips()).toHaveLength(4)
    await d().find('.modal-foot .btn-primary').trigger('click')
    await flushPromises()
    const saved = calls.find((c) => c[0] === 'SaveOwner')[1]
    expect(saved.id).toBe(5)
    expect(JSON.parse(saved.attachments)).toEqual([
      'attachments/a.png',
      'attachments/b.pdf',
      'attachments/c.webp',
      'attachments/new.pdf',
    ])
    expect(uiState.toast.message).toBe('业主信息已更新')
  })
})

describe('attachments', () => {
  test('thumbnails load one image after another, once per page; files show an icon', async () => {
    const pending = []
    handlers.GetAttachmentDataURL = (path) =>
      new Promise((resolve) => pending.push(() => resolve(`data:image/png;base64,${path}`)))
    const w = await open(users.staff)
    await w.findAll('[role=tab]')[1].trigger('click')
    await flushPromises()
    await button(w, '3 个').trigger('click')
    await flushPromises()
    // only the first image is asked for until it answers
    expect(calls.filter((c) => c[0] === 'GetAttachmentDataURL').map((c) => c[1])).toEqual(['attachments/a.png'])
    pending.shift()()
    await flushPromises()
    pending.shift()()
    await flushPromises()
    const d = dialog(w, '业主附件')
    expect(d.findAll('.thumb img')).toHaveLength(2)
    expect(d.findAll('.thumb [data-icon=file-text]')).toHaveLength(1)

    await d.find('[aria-label=关闭]').trigger('click')
    expect(dialog(w, '业主附件')).toBeUndefined()
    await button(w, '3 个').trigger('click')
    await flushPromises()
    expect(calls.filter((c) => c[0] === 'GetAttachmentDataURL')).toHaveLength(2)
  })
})

describe('export and delete', () => {
  test('the export button is busy while its call runs and sends the tab filter unpaged', async () => {
    let finish
    handlers.ExportOwners = () => new Promise((resolve) => (finish = resolve))
    const w = await open(users.staff)
    await w.findAll('[role=tab]')[1].trigger('click')
    await flushPromises()
    await w.find('input[placeholder="姓名 / 电话 / 证件号 / 房号"]').setValue('张')
    await button(w, '导出 Excel').trigger('click')
    const busy = button(w, '导出中…')
    expect(busy.attributes('disabled')).toBeDefined()
    expect(calls.at(-1)).toEqual(['ExportOwners', { page: 1, size: 0, keyword: '张', building: '' }])
    finish('/data/exports/业主档案.xlsx')
    await flushPromises()
    expect(button(w, '导出 Excel')).toBeDefined()
    expect(uiState.toast.message).toBe('已导出到 /data/exports/业主档案.xlsx')
  })

  test('deleting a house asks first, then reloads houses, room choices and opened owners; a refusal is a toast', async () => {
    const w = await open(users.admin)
    // the owners tab opened once: its rows go with the house
    await w.findAll('[role=tab]')[1].trigger('click')
    await flushPromises()
    await w.findAll('[role=tab]')[0].trigger('click')
    await w.findAll('tbody tr')[0].find('.btn-text.danger').trigger('click')
    expect(uiState.confirm).toMatchObject({
      message: '确定删除房屋「3栋1801」吗？删除后不可恢复。',
      title: '删除房屋',
      danger: true,
      confirmText: '删除',
    })
    const before = calls.length
    answerConfirm(true)
    await flushPromises()
    expect(calls[before]).toEqual(['DeleteHouse', 1])
    expect(since(before + 1)).toEqual(['ListHouses', 'ListOwners', 'RoomOptions'])

    handlers.DeleteHouse = () => {
      throw new Error('该房屋已有收费记录，不能删除；请先处理关联收费数据')
    }
    await w.findAll('tbody tr')[0].find('.btn-text.danger').trigger('click')
    answerConfirm(true)
    await flushPromises()
    expect(uiState.toast).toMatchObject({
      type: 'error',
      message: '该房屋已有收费记录，不能删除；请先处理关联收费数据',
    })
  })

  test('deleting a house with owners names how many owner records go with it', async () => {
    handlers.ListHouses = () => ({ list: [house(1, '3栋1801', { ownerCount: 2 })], total: 1 })
    const w = await open(users.admin)
    await w.findAll('tbody tr')[0].find('.btn-text.danger').trigger('click')
    expect(uiState.confirm?.message).toBe(
      '确定删除房屋「3栋1801」吗？该房屋的 2 条业主及住户档案将一并删除，删除后不可恢复。',
    )
  })
})
