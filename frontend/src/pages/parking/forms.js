// The parking page's forms, choices and texts, kept apart from the components so they can
// be tested without mounting anything.
import { formatDate, toCents, todayText } from '../../format.js'

export const SPACE_STATUSES = ['空闲', '在用', '停用']
export const RENEW_MONTHS = [1, 3, 6, 12, 24]
export const DEFAULT_SPACE_TYPE = '固定'
const BANNER_NAMES = 4

/**
 * The space dialog's form: rent in yuan as typed until saved.
 * @typedef {object} SpaceForm
 * @property {number} id
 * @property {string} code
 * @property {string} ptype
 * @property {string} area
 * @property {number} houseId
 * @property {number|string} rent
 * @property {string} status
 * @property {string} remark
 */

/** @returns {SpaceForm} */
export function blankSpace(types = []) {
  return {
    id: 0,
    code: '',
    ptype: types[0] ?? DEFAULT_SPACE_TYPE,
    area: '',
    houseId: 0,
    rent: '',
    status: '空闲',
    remark: '',
  }
}

/**
 * @param {import('../../api/parking.js').Parking} row
 * @returns {SpaceForm}
 */
export function spaceFromRow(row) {
  return {
    id: row.id,
    code: row.code ?? '',
    ptype: row.ptype || DEFAULT_SPACE_TYPE,
    area: row.area ?? '',
    houseId: row.houseId ?? 0,
    rent: (row.rentCents ?? 0) / 100,
    status: row.status || '空闲',
    remark: row.remark ?? '',
  }
}

/** The SaveParking argument. */
export function spaceInput(form) {
  return {
    id: form.id,
    code: form.code.trim(),
    ptype: form.ptype,
    area: form.area,
    houseId: Number(form.houseId) || 0,
    rentCents: toCents(form.rent),
    status: form.status,
    remark: form.remark,
  }
}

/**
 * The vehicle dialog's form, sent as entered: the back end normalises the plate.
 * @typedef {Omit<import('../../api/vehicle.js').Vehicle, 'parkingCode'|'roomText'|'expireState'|'daysLeft'>} VehicleForm
 */

/**
 * A new vehicle, optionally bound to a space (and that space's house).
 * @param {import('../../api/parking.js').Parking} [space]
 * @returns {VehicleForm}
 */
export function blankVehicle(space) {
  return {
    id: 0,
    plateNo: '',
    color: '',
    vtype: '',
    ownerName: '',
    phone: '',
    parkingId: space ? space.id : 0,
    houseId: space ? space.houseId || 0 : 0,
    expireDate: '',
    remark: '',
  }
}

/** @returns {VehicleForm} */
export function vehicleFromRow(row) {
  const form = blankVehicle()
  for (const key of Object.keys(form)) if (row[key] !== undefined && row[key] !== null) form[key] = row[key]
  return form
}

/** The first failing rule of the vehicle dialog, or "". */
export function checkVehicle(form) {
  if (!form.plateNo.trim()) return '请填写车牌号'
  if (!form.ownerName.trim()) return '请填写车主姓名'
  return ''
}

/** One entry of the vehicle dialog's space choice. */
export function spaceLabel(space) {
  return `${space.code}（${space.status}）`
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/

/** The date of a year-month-day text, or null when it is no real date in that form. */
function readDate(text) {
  const m = DATE.exec(text ?? '')
  if (!m) return null
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  return d.getMonth() === Number(m[2]) - 1 ? d : null
}

/**
 * The renewal's new expiry date, as the back end will compute it: from the current expiry
 * when that is a real date later than today, else from today; whole calendar months added,
 * a day missing in the target month rolling over into the next (31 January + 1 = 3 March).
 */
export function renewalPreview(current, months, today = todayText()) {
  const stored = readDate(current)
  const base = stored && current > today ? stored : readDate(today)
  if (!base) return ''
  const next = new Date(base.getFullYear(), base.getMonth() + Number(months), base.getDate())
  return todayText(next)
}

/**
 * The expiry banner's pieces: its lead, the first four vehicles as "{plate}（{date}）", and
 * "等" when there are more; null when nothing expires.
 * @param {import('../../api/vehicle.js').Vehicle[]} vehicles
 * @returns {{ lead: string, names: string[], more: string } | null}
 */
export function expiringBanner(vehicles) {
  if (vehicles.length === 0) return null
  return {
    lead: `有 ${vehicles.length} 辆车停车费已到期或将在 7 天内到期：`,
    names: vehicles.slice(0, BANNER_NAMES).map((v) => `${v.plateNo}（${formatDate(v.expireDate)}）`),
    more: vehicles.length > BANNER_NAMES ? '等' : '',
  }
}
