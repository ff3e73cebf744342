/* eslint-disable vue/one-component-per-file -- small host components, one per case */
// The shared frame's behaviour a page inherits: a list card that tells loading from empty,
// dialogs that keep typed input, error lines retired by the edit of their field, two-decimal
// amounts, the boot error's two parts and tooltips on cut cells.
import { afterEach, describe, expect, test } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, nextTick, reactive, ref } from 'vue'
import Modal from '../src/components/Modal.vue'
import ListCard from '../src/components/ListCard.vue'
import MoneyInput from '../src/components/MoneyInput.vue'
import FormField from '../src/components/FormField.vue'
import ErrorLine from '../src/components/ErrorLine.vue'
import { editClears, labelCore } from '../src/composables/formError.js'
import { useBusy } from '../src/composables/useBusy.js'
import { splitBootError } from '../src/views/bootError.js'
import { titleOverflow } from '../src/overflowTitle.js'

afterEach(() => {
  document.body.innerHTML = ''
})

describe('ListCard', () => {
  const card = (state) =>
    mount(ListCard, {
      props: {
        list: reactive({
          filter: { page: 1, size: 10 },
          list: [],
          total: 0,
          loading: false,
          loaded: false,
          error: '',
          ...state,
        }),
      },
      slots: { default: '<table class="table"></table>', empty: '<div class="empty-state">暂无</div>' },
    })

  test.each([
    ['before the first call', {}, 'loading'],
    ['while the first call runs', { loading: true }, 'loading'],
    ['after an answer with no rows', { loaded: true }, 'empty'],
    ['while a reload of an empty list runs', { loaded: true, loading: true }, 'loading'],
    ['after a failed first call', { error: '登录状态已失效，请重新登录' }, 'empty'],
    ['with rows', { loaded: true, list: [{ id: 1 }] }, 'rows'],
  ])('%s shows %s', (_, state, shown) => {
    const w = card(state)
    const seen = w.find('.list-loading').exists() ? 'loading' : w.find('.empty-state').exists() ? 'empty' : 'rows'
    expect(seen).toBe(shown)
  })
})

describe('Modal', () => {
  const open = (props = {}) =>
    mount(Modal, {
      props: { show: true, title: '新增房屋', ...props },
      slots: { default: '<label class="field"><span class="field-label">房号</span><input class="input" /></label>' },
      attachTo: document.body,
    })
  const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
  const pressMask = () =>
    document.querySelector('.modal-mask').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))

  test('Escape and the mask close it while nothing was typed, and not after', async () => {
    const w = open()
    await nextTick()
    escape()
    pressMask()
    expect(w.emitted('close')).toHaveLength(2)

    document.querySelector('.modal-body input').dispatchEvent(new Event('input', { bubbles: true }))
    escape()
    pressMask()
    expect(w.emitted('close')).toHaveLength(2)
    document.querySelector('[aria-label=关闭]').click()
    expect(w.emitted('close')).toHaveLength(3)

    // Opened again, it starts clean.
    await w.setProps({ show: false })
    await w.setProps({ show: true })
    escape()
    expect(w.emitted('close')).toHaveLength(4)
  })

  test('only the dialog on top answers Escape', async () => {
    const under = open({ title: '收费登记' })
    const over = open({ title: '操作确认', maskClose: false })
    await nextTick()
    escape()
    expect(over.emitted('close')).toHaveLength(1)
    expect(under.emitted('close')).toBeUndefined()
    over.unmount()
    escape()
    expect(under.emitted('close')).toHaveLength(1)
  })

  test('an error line goes with the next edit of a field it names, or of any field when it names none', async () => {
    const Dialog = defineComponent({
      components: { Modal, FormField, ErrorLine },
      setup() {
        const { error } = useBusy({ report: 'line' })
        return { error, form: reactive({ building: '', room: '', remark: '' }) }
      },
      template: `<Modal :show="true" title="新增房屋">
        <FormField label="楼栋" required><input v-model="form.building" data-f="building" /></FormField>
        <FormField label="房号" required><input v-model="form.room" data-f="room" /></FormField>
        <FormField label="备注"><textarea v-model="form.remark" data-f="remark" /></FormField>
        <ErrorLine :text="error" />
      </Modal>`,
    })
    const w = mount(Dialog, { attachTo: document.body })
    const type = async (f) => {
      const el = document.querySelector(`[data-f="${f}"]`)
      el.value += 'x'
      el.dispatchEvent(new Event('input', { bubbles: true }))
      await nextTick()
    }
    const line = () => document.querySelector('.error-line')?.textContent.trim() ?? ''

    w.vm.error = '楼栋与房号为必填项'
    await nextTick()
    await type('remark')
    expect(line()).toBe('楼栋与房号为必填项')
    await type('room')
    expect(line()).toBe('')

    w.vm.error = '该房号已存在，请核对楼栋与单元'
    await nextTick()
    await type('building')
    expect(line()).toBe('')

    // The back end's words name no field here: any edit retires them.
    w.vm.error = '当前账号仅有查询权限，不能修改数据'
    await nextTick()
    await type('remark')
    expect(line()).toBe('')
  })
})

test.each([
  ['请选择房屋与收费项目', '收费房屋', true],
  ['请选择房屋与收费项目', '收费项目', true],
  ['请选择房屋与收费项目', '费用期间', false],
  ['实收金额不能大于应收金额', '应收金额（元）*', true],
  ['两次输入的新密码不一致', '确认新密码*', true],
  ['两次输入的新密码不一致', '原密码*', true],
  ['调整应收金额时必须填写调整原因', '缴费日期', false],
  ['该期间费用已登记，请勿重复录入', '缴费日期', false],
  ['该期间费用已登记，请勿重复录入', '费用期间*', true],
])('"%s" is retired by an edit of "%s": %s', (text, edited, clears) => {
  const labels = [
    '收费房屋',
    '收费项目*',
    '费用期间*',
    '应收金额（元）*',
    '实收金额（元）',
    '缴费日期',
    '调整原因',
    '原密码*',
    '新密码*',
    '确认新密码*',
  ]
  expect(editClears(text, edited, labels)).toBe(clears)
})

test('a label is named without its required mark and unit', () => {
  expect(labelCore('建筑面积（㎡）')).toBe('建筑面积')
  expect(labelCore('应收金额（元）*')).toBe('应收金额')
})

describe('MoneyInput', () => {
  const Host = defineComponent({
    components: { MoneyInput },
    setup: () => ({ yuan: ref(/** @type {number|string} */ (0)) }),
    template: '<MoneyInput v-model="yuan" />',
  })

  test('shows two decimals once left, keeps what is typed while typing, and sends numbers', async () => {
    const w = mount(Host)
    const input = w.find('input')
    expect(input.element.value).toBe('0.00')
    input.element.value = '277.5'
    await input.trigger('input')
    expect(w.vm.yuan).toBe(277.5)
    expect(input.element.value).toBe('277.5')
    await input.trigger('blur')
    expect(input.element.value).toBe('277.50')

    // A value set from outside (a suggestion) shows formatted; emptied stays empty.
    w.vm.yuan = 100000.5
    await flushPromises()
    expect(input.element.value).toBe('100000.50')
    input.element.value = ''
    await input.trigger('input')
    await input.trigger('blur')
    expect([w.vm.yuan, input.element.value]).toEqual(['', ''])
  })
})

test.each([
  [
    '本地数据库初始化失败：无法创建数据目录：mkdir /x/attachments: Not a directory',
    '本地数据库初始化失败：无法创建数据目录',
    'mkdir /x/attachments: Not a directory',
  ],
  ['本地数据库初始化失败：无法打开数据库：disk I/O error', '本地数据库初始化失败：无法打开数据库', 'disk I/O error'],
  ['客户端接口未就绪，请通过筑邻桌面客户端运行', '客户端接口未就绪，请通过筑邻桌面客户端运行', ''],
])('boot error %s reads Chinese first', (text, lead, detail) => {
  expect(splitBootError(text)).toEqual({ lead, detail })
})

test('a cut cell text gets its whole text as a tooltip, taken off once it fits', () => {
  document.body.innerHTML =
    '<table class="table"><tbody><tr><td><div class="cell-sub">临街一侧的很长备注</div></td><td title="自带">x</td></tr></tbody></table>'
  const sub = document.querySelector('.cell-sub')
  let width = 300
  Object.defineProperty(sub, 'scrollWidth', { get: () => width })
  Object.defineProperty(sub, 'clientWidth', { get: () => 120 })
  titleOverflow(sub)
  expect(sub.getAttribute('title')).toBe('临街一侧的很长备注')
  width = 100
  titleOverflow(sub)
  expect(sub.hasAttribute('title')).toBe(false)
  // A title the page set is its own.
  const own = document.querySelector('td[title]')
  titleOverflow(own)
  expect(own.getAttribute('title')).toBe('自带')
  // Outside a table nothing happens.
  document.body.innerHTML = '<p>x</p>'
  titleOverflow(document.querySelector('p'))
  expect(document.querySelector('p').hasAttribute('title')).toBe(false)
})
