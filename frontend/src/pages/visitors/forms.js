// The visitors page's form and its save argument, kept apart from the components so they
// can be tested without mounting anything.
import { inputToStored, minuteInput, storedToInput } from '../workorders/forms.js'

export const VISITOR_STATES = ['在场', '已离开']

/**
 * The visitor dialog's form; the two times are date-and-time input values ("2026-11-06T08:30").
 * @typedef {object} VisitorForm
 * @property {number} id
 * @property {string} name
 * @property {string} phone
 * @property {number} houseId
 * @property {string} hostName
 * @property {string} reason
 * @property {string} visitTime
 * @property {string} leaveTime
 */

/** A new visit, arriving now. @returns {VisitorForm} */
export function blankVisitor(now = new Date()) {
  return {
    id: 0,
    name: '',
    phone: '',
    houseId: 0,
    hostName: '',
    reason: '',
    visitTime: minuteInput(now),
    leaveTime: '',
  }
}

/** The form of a stored visit, its times cut to the minute. @returns {VisitorForm} */
export function visitorFromRow(row) {
  return {
    id: row.id,
    name: row.name ?? '',
    phone: row.phone ?? '',
    houseId: row.houseId ?? 0,
    hostName: row.hostName ?? '',
    reason: row.reason ?? '',
    visitTime: storedToInput(row.visitTime),
    leaveTime: storedToInput(row.leaveTime),
  }
}

/** The page's own checks before SaveVisitor; the first failing rule's text, or "". */
export function visitorProblem(form) {
  if (!String(form.name ?? '').trim()) return '请填写访客姓名'
  if (!(Number(form.houseId) > 0)) return '请选择来访房号'
  if (!form.visitTime) return '请填写来访时间'
  return ''
}

/**
 * The save argument: times with seconds "00", the host typed or else the chosen room's
 * owner, and an empty registrar (the back end keeps who registered the visit).
 * @param {VisitorForm} form
 * @param {import('../../api/house.js').RoomOption[]} rooms
 * @returns {Partial<import('../../api/visitor.js').Visitor>}
 */
export function visitorInput(form, rooms) {
  const houseId = Number(form.houseId) || 0
  const room = rooms.find((r) => r.id === houseId)
  return {
    id: form.id,
    name: form.name,
    phone: form.phone,
    houseId,
    hostName: form.hostName.trim() ? form.hostName : (room?.owner ?? ''),
    reason: form.reason,
    visitTime: inputToStored(form.visitTime),
    leaveTime: inputToStored(form.leaveTime),
    registrar: '',
  }
}
