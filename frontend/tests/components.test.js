import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import Pager from '../src/components/Pager.vue'
import Icon from '../src/components/Icon.vue'
import Modal from '../src/components/Modal.vue'
import { iconNames } from '../src/components/icons.js'
import { pageComponent, pages } from '../src/pages/index.js'
import Dashboard from '../src/pages/Dashboard.vue'
import BuildingSelect from '../src/components/BuildingSelect.vue'
import SaveFooter from '../src/components/SaveFooter.vue'
import DateInput from '../src/components/DateInput.vue'
import { uiState } from '../src/state.js'
import { fakeApp, resetState, users } from './helpers.js'

describe('Pager', () => {
  const numbers = (w) => w.findAll('.pager-num').map((b) => Number(b.text()))
  const prev = (w) => w.find('[aria-label=上一页]')
  const next = (w) => w.find('[aria-label=下一页]')

  test('with no rows shows one page and both arrows disabled', () => {
    const w = mount(Pager, { props: { total: 0 } })
    expect(w.find('.pager-total').text()).toBe('共 0 条')
    expect(numbers(w)).toEqual([1])
    expect(prev(w).attributes('disabled')).toBeDefined()
    expect(next(w).attributes('disabled')).toBeDefined()
  })

  test.each([
    [95, 10, 10, [6, 7, 8, 9, 10]],
    [95, 1, 10, [1, 2, 3, 4, 5]],
    [95, 5, 10, [3, 4, 5, 6, 7]],
    [95, 9, 10, [6, 7, 8, 9, 10]],
    [30, 2, 10, [1, 2, 3]],
    [100, 2, 50, [1, 2]],
  ])('total %i on page %i at %i per page shows %j', (total, page, size, shown) => {
    const w = mount(Pager, { props: { total, page, size } })
    expect(numbers(w)).toEqual(shown)
    expect(w.find('.pager-num.active').text()).toBe(String(page))
  })

  test('clicks raise a change only for another existing page', async () => {
    const w = mount(Pager, { props: { total: 95, page: 10, size: 20 } })
    // 95 rows at 20 per page are five pages, so page 10 is past the end.
    await next(w).trigger('click')
    await w.findAll('.pager-num').at(-1).trigger('click')
    expect(w.emitted('change')).toEqual([[{ page: 5, size: 20 }]])

    await w.setProps({ page: 5 })
    await w.find('.pager-num.active').trigger('click')
    await next(w).trigger('click')
    await prev(w).trigger('click')
    expect(w.emitted('change').slice(1)).toEqual([[{ page: 4, size: 20 }]])
  })

  test.each([
    ['7', 7],
    [' 5 ', 5],
    ['99', 10],
    ['0', 1],
    ['3', null],
    ['abc', null],
    ['2.5', null],
    ['', null],
  ])('跳至 %j 页 on page 3 of 10 goes to %s', async (typed, want) => {
    const w = mount(Pager, { props: { total: 95, page: 3, size: 10 } })
    const box = w.find('[aria-label=跳至页码]')
    await box.setValue(typed)
    await box.trigger('keydown', { key: 'Enter' })
    expect(w.emitted('change') ?? []).toEqual(want === null ? [] : [[{ page: want, size: 10 }]])
    expect(box.element.value).toBe('')
  })

  test('an unknown total shows no count until it is known', async () => {
    const w = mount(Pager, { props: { total: 0, known: false } })
    expect(w.find('.pager-total').text()).toBe('')
    expect(w.find('.pager-total .skeleton').exists()).toBe(true)
    await w.setProps({ total: 241, known: true })
    expect(w.find('.pager-total').text()).toBe('共 241 条')
  })

  test('choosing a size goes back to page 1', async () => {
    const w = mount(Pager, { props: { total: 95, page: 4, size: 10 } })
    expect(w.findAll('option').map((o) => o.text())).toEqual(['10 条/页', '20 条/页', '50 条/页'])
    await w.find('select').setValue('50')
    expect(w.emitted('change')).toEqual([[{ page: 1, size: 50 }]])
  })
})

describe('Icon', () => {
  test('draws every listed name and falls back to info', () => {
    expect(iconNames).toHaveLength(45)
    const svgOf = (name) => mount(Icon, { props: { name } }).find('svg')
    const info = svgOf('info').html()
    for (const name of iconNames.filter((n) => n !== 'info')) {
      expect(svgOf(name).html(), name).not.toBe(info)
    }
    expect(svgOf('no-such-icon').html()).toBe(info)
    const svg = svgOf('car')
    expect(svg.attributes()).toMatchObject({ width: '18', height: '18', 'stroke-width': '1.8', 'aria-hidden': 'true' })
  })
})

describe('Modal', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })

  const open = (props = {}, slots = {}) =>
    mount(Modal, { props: { show: true, title: '修改密码', ...props }, slots, attachTo: document.body })

  test('closes from the mask only when allowed, and never by itself', async () => {
    const w = open()
    document.querySelector('.modal').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    expect(w.emitted('close')).toBeUndefined()
    document.querySelector('.modal-mask').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    expect(w.emitted('close')).toHaveLength(1)
    expect(document.querySelector('.modal')).not.toBeNull()
    w.unmount()

    const fixed = open({ maskClose: false })
    document.querySelector('.modal-mask').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    expect(fixed.emitted('close')).toBeUndefined()
    document.querySelector('[aria-label=关闭]').click()
    expect(fixed.emitted('close')).toHaveLength(1)
    fixed.unmount()
  })

  test('draws a footer only when given one, in the chosen width', () => {
    const bare = open({ size: 'wide', sub: '修改成功后请使用新密码重新登录' })
    expect(document.querySelector('.modal').className).toContain('modal-wide')
    expect(document.querySelector('.modal-sub').textContent).toBe('修改成功后请使用新密码重新登录')
    expect(document.querySelector('.modal-foot')).toBeNull()
    bare.unmount()
    open({}, { footer: '<button>保存</button>' })
    expect(document.querySelector('.modal-foot').textContent).toBe('保存')
  })

  test('draws nothing while hidden', () => {
    open({ show: false })
    expect(document.querySelector('.modal-mask')).toBeNull()
  })
})

test('every registry entry loads its page; an unknown key has none', async () => {
  for (const entry of pages) {
    const module = await entry.load()
    expect(module.default, entry.key).toBeTypeOf('object')
    expect(pageComponent(entry.key), entry.key).toBeDefined()
  }
  expect((await pages[0].load()).default).toBe(Dashboard)
  expect(new Set(pages.map((p) => p.key)).size).toBe(pages.length)
  expect(pageComponent('nope')).toBeUndefined()
  expect(pageComponent('constructor')).toBeUndefined()
}, 60_000) // the first load of every page compiles them all

describe('BuildingSelect', () => {
  beforeEach(resetState)
  afterEach(() => {
    delete window.hollenby
  })
  const labels = (w) => w.findAll('option').map((o) => o.text())

  test('choices mounted together share one call and show each building as "{b} 栋"', async () => {
    const calls = fakeApp({ HouseBuildings: () => ['1', '3'] })
    const both = mount({
      components: { BuildingSelect },
      template: '<div><BuildingSelect v-model="a" /><BuildingSelect v-model="b" all-label="全部楼栋（12 户）" /></div>',
      data: () => ({ a: '', b: '' }),
    })
    await flushPromises()
    expect(calls).toEqual([['HouseBuildings']])
    const [first, second] = both.findAll('select')
    expect(labels(first)).toEqual(['全部楼栋', '1 栋', '3 栋'])
    expect(labels(second)[0]).toBe('全部楼栋（12 户）')
    await second.setValue('3')
    expect(both.vm.b).toBe('3')
  })

  test('a refused call leaves only the empty choice and shows no toast', async () => {
    fakeApp({ HouseBuildings: () => ['1'] })
    await mount(BuildingSelect)
    await flushPromises()
    fakeApp({
      HouseBuildings: () => {
        throw new Error('当前账号没有该功能的访问权限')
      },
    })
    const w = mount(BuildingSelect)
    await flushPromises()
    expect(labels(w)).toEqual(['全部楼栋'])
    expect(uiState.toast).toBeNull()
  })
})

test('SaveFooter reads its busy label and is disabled while the save runs', async () => {
  const w = mount(SaveFooter, { props: { busy: false, label: '确认生成', busyLabel: '生成中…' } })
  const [cancel, save] = w.findAll('button')
  expect([cancel.text(), save.text()]).toEqual(['取消', '确认生成'])
  await save.trigger('click')
  await cancel.trigger('click')
  expect(Object.keys(w.emitted())).toEqual(['save', 'cancel'])
  await w.setProps({ busy: true })
  expect(save.text()).toBe('生成中…')
  expect(save.attributes('disabled')).toBeDefined()
})

describe('Dashboard', () => {
  beforeEach(() => resetState())
  afterEach(() => resetState())

  test('shows no figure, no empty list and no chart until its answers came; then ranks the debtors 1 to n', async () => {
    /** @type {(v: any) => void} */
    let answerBoard = () => {}
    /** @type {(v: any) => void} */
    let answerTrend = () => {}
    fakeApp({
      GetDashboard: () => new Promise((r) => (answerBoard = r)),
      GetCollectionTrend: () => new Promise((r) => (answerTrend = r)),
    })
    uiState.user = { ...users.admin }
    const w = mount(Dashboard, { global: { stubs: { teleport: true } } })
    await flushPromises()
    expect(w.findAll('.stat-value').every((v) => v.find('.skeleton').exists() && v.text() === '')).toBe(true)
    expect(w.text()).not.toContain('暂无欠费')
    expect(w.text()).not.toContain('暂无待处理工单')
    expect(w.findAll('.list-loading')).toHaveLength(3)

    const line = (houseId, roomText) => ({ houseId, roomText, ownerName: '王', amountCents: 100, days: 3 })
    answerBoard({
      totalHouseholds: 62,
      arrearsHouseholds: 51,
      arrearsList: [line(1, '1栋1单元101'), line(2, '1栋1单元201'), line(3, '2栋1单元201')],
      workOrderList: [],
    })
    await flushPromises()
    expect(w.findAll('.dash-avatar').map((a) => a.text())).toEqual(['1', '2', '3'])
    expect(w.find('.stat-value').text()).toBe('62户')
    expect(w.text()).toContain('暂无待处理工单')
    // The chart card keeps its loading state until the months came.
    expect(w.findAll('.list-loading')).toHaveLength(1)
    answerTrend([])
    await flushPromises()
    expect(w.find('.dash-chart').attributes('aria-busy')).toBe('false')
  })
})

describe('DateInput', () => {
  const mountDate = (props) => mount(DateInput, { props, attachTo: document.body })
  const typed = async (w, text) => {
    await w.find('input').setValue(text)
    return w.emitted('update:modelValue')?.at(-1)?.[0]
  }

  test.each([
    [false, '2026-12-01', '2026-12-01', '2026-12-01', false],
    [false, '2026/12/1', '2026-12-01', '2026-12-01', false],
    [false, '', '', '', false],
    // No date: kept as typed (a check refuses it), in red, never turned into another day.
    [false, '2026-02-30', '2026-02-30', '2026-02-30', true],
    [false, '12/01/2026', '12/01/2026', '12/01/2026', true],
    [false, '2026-12-01 14:05', '2026-12-01 14:05', '2026-12-01 14:05', true],
    [true, '2026-12-01 14:05', '2026-12-01T14:05', '2026-12-01 14:05', false],
    [true, '2026-12-1 9:05', '2026-12-01T09:05', '2026-12-01 09:05', false],
    [true, '2026-12-01', '2026-12-01', '2026-12-01', true],
  ])('time %s: typed %j is %j in the model, reads %j once left (red: %s)', async (time, text, model, shown, bad) => {
    const w = mountDate({ modelValue: '', time })
    expect(await typed(w, text)).toBe(model)
    await w.find('input').trigger('blur')
    expect(w.find('input').element.value).toBe(shown)
    expect(w.find('input').classes('is-invalid')).toBe(bad)
    w.unmount()
  })

  test('shows the model in the one form, and a day picked in the calendar goes through input and change', async () => {
    const w = mountDate({ modelValue: '2026-12-01T14:05', time: true })
    expect(w.find('input').element.value).toBe('2026-12-01 14:05')
    const changed = []
    w.find('input').element.addEventListener('change', () => changed.push(true))
    await w.find('.date-button').trigger('click')
    const panel = document.querySelector('.calendar')
    expect(panel?.querySelector('.calendar-title')?.textContent).toBe('2026 年 12 月')
    const day = /** @type {HTMLButtonElement} */ (panel?.querySelector('[aria-label="2026-12-24"]'))
    day.click()
    await flushPromises()
    expect(w.emitted('update:modelValue')?.at(-1)).toEqual(['2026-12-24T14:05'])
    expect(changed).toEqual([true])
    expect(document.querySelector('.calendar')).toBeNull()
    // Escape closes the calendar alone.
    await w.find('.date-button').trigger('click')
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect(document.querySelector('.calendar')).toBeNull()
    w.unmount()
  })
})
