// Blank forms, row -> form and form -> operation input of the settings page.
import { toCents } from '../../format.js'
import { useUnit } from '../meters/forms.js'

export const USAGE_METHOD = '按用量'
export const METHODS = ['按面积', '按户', '按车位', USAGE_METHOD]

/** A price in yuan with up to three decimals as tenths of a fen; NaN for anything else. */
export function toMilli(yuan) {
  const text = String(yuan ?? '').trim()
  if (text === '') return 0
  if (!/^\d+(\.\d{0,3})?$/.test(text)) return NaN
  return Math.round(Number(text) * 1000)
}

/** The fee item's price as the settings list shows it. */
export function priceText(item) {
  if (item.method === USAGE_METHOD) return `¥${(item.unitPriceMilli / 1000).toFixed(3)} / ${useUnit(item.meterKind)}`
  return null
}

/** "" when the item may be saved, else the reason (the back end checks the rest). */
export function feeItemProblem(form) {
  if (!form.name.trim()) return '请填写收费项目名称'
  if (form.method === USAGE_METHOD) {
    if (!form.meterKind) return '请选择按用量计费的表计类型'
    if (Number.isNaN(toMilli(form.price))) return '单价应为不小于 0 的数，最多三位小数'
  }
  return ''
}
export const CYCLES = ['月', '季', '年', '一次性']
export const DICT_TYPES = ['报修类型', '收入分类', '支出分类', '车位类型', '公告类型']
// What the store keeps: anything outside would be replaced by 7.
export const URGE_DAYS_MAX = 90

/** @returns {import('../../api/dict.js').Settings} */
export function blankSettings() {
  return { communityName: '', companyName: '', urgeDays: 7, defaultCycle: '月', receiptTitle: '', receiptPrefix: 'SF' }
}

/** "" when the settings may be saved, else the reason. */
export function settingsError(form) {
  const days = Number(form.urgeDays)
  if (form.urgeDays === '' || !Number.isInteger(days) || days < 0 || days > URGE_DAYS_MAX)
    return `欠费提醒天数需为 0 至 ${URGE_DAYS_MAX} 之间的整数`
  return ''
}

/** @returns {import('../../api/dict.js').Settings} */
export function settingsInput(form) {
  return { ...form, urgeDays: Number(form.urgeDays) }
}

export function blankFeeItem() {
  return {
    id: 0,
    name: '',
    method: '按面积',
    cycle: '月',
    price: /** @type {number|string} */ (0),
    enabled: true,
    remark: '',
    meterKind: '',
  }
}

/** @param {import('../../api/fee_item.js').FeeItem} row */
export function feeItemFromRow(row) {
  return {
    id: row.id,
    name: row.name,
    method: row.method,
    cycle: row.cycle,
    price: row.method === USAGE_METHOD ? (row.unitPriceMilli / 1000).toFixed(3) : row.unitPriceCents / 100,
    enabled: row.enabled,
    remark: row.remark,
    meterKind: row.meterKind ?? '',
  }
}

/** @returns {import('../../api/fee_item.js').FeeItem} */
export function feeItemInput(form) {
  return {
    id: form.id,
    name: form.name.trim(),
    method: form.method,
    cycle: form.cycle,
    unitPriceCents: form.method === USAGE_METHOD ? 0 : toCents(form.price),
    enabled: form.enabled,
    remark: form.remark,
    refCount: 0,
    meterKind: form.method === USAGE_METHOD ? form.meterKind : '',
    unitPriceMilli: form.method === USAGE_METHOD ? toMilli(form.price) : 0,
  }
}

export function blankEntry() {
  return { id: 0, value: '', sort: /** @type {number|string} */ (0), enabled: true }
}

/** @returns {import('../../api/dict.js').Dict} */
export function entryInput(form, dtype) {
  return {
    id: form.id,
    dtype,
    value: form.value.trim(),
    sort: Math.trunc(Number(form.sort) || 0),
    enabled: form.enabled,
  }
}

/** 1536 -> "1.5 KB" */
export function sizeText(bytes) {
  const n = Number(bytes) || 0
  if (n < 1024) return `${n} B`
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`
  return `${(n / 1024 / 1024).toFixed(1)} MB`
}
