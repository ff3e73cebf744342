// The work-order page's forms, tabs and cell texts, kept apart from the components so they
// can be tested without mounting anything.
import { parseList } from '../../format.js'

export const URGENCIES = ['普通', '较急', '紧急']

/** The status tabs in order: label, status value, and the count of the list answer. */
export const STATUS_TABS = [
  { label: '全部', value: '', key: 'total' },
  { label: '待派单', value: '待派单', key: 'pending' },
  { label: '维修中', value: '维修中', key: 'processing' },
  { label: '已完成', value: '已完成', key: 'done' },
  { label: '驳回', value: '驳回', key: 'rejected' },
]

/** @typedef {{ total: number, pending: number, processing: number, done: number, rejected: number }} Counts */

/** The counts of a list answer; "全部" is the back end's total, the sum of the four. */
export function countsOf(answer) {
  const n = (k) => Number(answer?.[k]) || 0
  return {
    total: n('total'),
    pending: n('pending'),
    processing: n('processing'),
    done: n('done'),
    rejected: n('rejected'),
  }
}

/** The number of orders under the tab of `status`: what the footer and the pager count. */
export function tabCount(counts, status) {
  const tab = STATUS_TABS.find((t) => t.value === status)
  return tab ? counts[tab.key] : counts.total
}

/** Badge colour of an urgency. */
export function urgencyColor(urgent) {
  if (urgent === '紧急') return 'red'
  if (urgent === '较急') return 'amber'
  return 'gray'
}

/** "房号 / 位置" in bold: the room text, else the location, else "公共区域". */
export function placeText(order) {
  return order.roomText || order.location || '公共区域'
}

/**
 * The order dialog's form: a WorkOrderInput without its images, which the dialog keeps apart.
 * @typedef {Omit<import('../../api/workorder.js').WorkOrderInput, 'images'>} OrderForm
 */

/** @returns {OrderForm} */
export function blankOrder(firstType = '') {
  return { id: 0, houseId: 0, location: '', wtype: firstType, content: '', urgent: '普通', phone: '' }
}

/** The form and its image paths filled from a stored order. */
export function orderFromRecord(order) {
  const form = blankOrder()
  for (const key of Object.keys(form)) if (order[key] !== undefined && order[key] !== null) form[key] = order[key]
  return { form, images: parseList(order.images) }
}

/** The page's own checks before SaveWorkOrder; the first failing rule's text, or "". */
export function orderProblem(form) {
  if (!String(form.content ?? '').trim()) return '请填写报修内容'
  if (!(Number(form.houseId) > 0) && !String(form.location ?? '').trim()) return '请选择房号或填写公共区域位置'
  return ''
}

/** The save argument: the form plus the image paths as JSON array text. */
export function orderInput(form, images) {
  return { ...form, houseId: Number(form.houseId) || 0, images: JSON.stringify(images) }
}

const pad = (n) => String(n).padStart(2, '0')

/** A date-and-time input's value ("2026-11-06T08:30") of a local time, to the minute. */
export function minuteInput(now = new Date()) {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}T${pad(now.getHours())}:${pad(now.getMinutes())}`
}

/** A stored time ("2026-11-06 08:30:15") as a date-and-time input's value, cut to the minute. */
export function storedToInput(text) {
  const m = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2})/.exec(String(text ?? ''))
  return m ? `${m[1]}T${m[2]}` : ''
}

/** A date-and-time input's value as the stored form with seconds "00"; "" stays "". */
export function inputToStored(value) {
  const m = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})/.exec(String(value ?? ''))
  return m ? `${m[1]} ${m[2]}:00` : ''
}

/** Characters of a text (code points), as the back end counts a reject reason. */
export function charCount(text) {
  return Array.from(String(text ?? '').trim()).length
}
