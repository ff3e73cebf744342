// Blank forms, row -> form and form -> operation input of the settings page.
import { toCents } from '../../format.js'

export const METHODS = ['按面积', '按户', '按车位']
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
  }
}

/** @param {import('../../api/fee_item.js').FeeItem} row */
export function feeItemFromRow(row) {
  return {
    id: row.id,
    name: row.name,
    method: row.method,
    cycle: row.cycle,
    price: row.unitPriceCents / 100,
    enabled: row.enabled,
    remark: row.remark,
  }
}

/** @returns {import('../../api/fee_item.js').FeeItem} */
export function feeItemInput(form) {
  return {
    id: form.id,
    name: form.name.trim(),
    method: form.method,
    cycle: form.cycle,
    unitPriceCents: toCents(form.price),
    enabled: form.enabled,
    remark: form.remark,
    refCount: 0,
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
