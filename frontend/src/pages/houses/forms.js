// The houses page's forms, choices and cell texts, kept apart from the components so
// they can be tested without mounting anything.
import { parseList } from '../../format.js'

export const HOUSE_STATUSES = ['空置', '已入住', '出租']
export const PROPERTY_TYPES = ['住宅', '商铺', '办公', '别墅', '其他']
export const RELATIONS = ['主业主', '家庭成员', '租户']
export const PRINCIPAL = '主业主'

export { withCurrent } from '../../format.js'

/** Identity-card number with its middle hidden; short values are shown as they are. */
export function maskIdCard(idCard) {
  const chars = Array.from(String(idCard ?? ''))
  if (chars.length === 0) return '—'
  if (chars.length <= 8) return chars.join('')
  return `${chars.slice(0, 6).join('')}********${chars.slice(-4).join('')}`
}

/** Building area cell: two decimals and the unit, "—" for a house without an area. */
export function areaText(area) {
  const n = Number(area)
  if (!Number.isFinite(n) || n === 0) return '—'
  return `${n.toFixed(2)} ㎡`
}

/** One entry of the owner dialog's house choice. */
export function roomLabel(room) {
  return `${room.roomText}（${room.owner || '未登记'}）`
}

/**
 * The house dialog's form: a HouseInput whose area is the field's text until saved.
 * @typedef {Omit<Required<import('../../api/house.js').HouseInput>, 'area'> & { area: number|string }} HouseForm
 */
/**
 * The owner dialog's form: an OwnerInput without its attachments, which the dialog keeps apart.
 * @typedef {Omit<Required<import('../../api/house.js').OwnerInput>, 'attachments'>} OwnerForm
 */

/** @returns {HouseForm} */
export function blankHouse() {
  return {
    id: 0,
    buildingNo: '',
    unitNo: '',
    roomNo: '',
    area: 0,
    propertyType: '住宅',
    status: '空置',
    handoverDate: '',
    remark: '',
  }
}

/** The house form filled from a list row. */
export function houseFromRow(row) {
  const form = blankHouse()
  for (const key of Object.keys(form)) if (row[key] !== undefined && row[key] !== null) form[key] = row[key]
  return form
}

/**
 * A new owner, optionally already placed in a house.
 * @returns {OwnerForm}
 */
export function blankOwner(houseId = 0) {
  return {
    id: 0,
    houseId,
    name: '',
    phone: '',
    idCard: '',
    relation: PRINCIPAL,
    moveInDate: '',
    resident: true,
    remark: '',
  }
}

/** The owner form and its attachment list filled from a list row. */
export function ownerFromRow(row) {
  const form = blankOwner()
  for (const key of Object.keys(form)) if (row[key] !== undefined && row[key] !== null) form[key] = row[key]
  form.resident = row.resident === true
  return { form, attachments: parseList(row.attachments) }
}

/** The save argument: the form as entered, with the area as a number the back end accepts. */
export function houseInput(form) {
  const area = Number(form.area)
  return { ...form, area: Number.isFinite(area) ? area : 0 }
}

/** The save argument: the form plus the attachment paths as JSON array text. */
export function ownerInput(form, attachments) {
  return { ...form, houseId: Number(form.houseId) || 0, attachments: JSON.stringify(attachments) }
}
