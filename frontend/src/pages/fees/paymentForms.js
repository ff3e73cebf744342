// The rules of taking a payment and of the cash book's views: the payment dialog's lines
// (a tick and this payment's amount for each owing record), its checks and the record it
// sends; the figures of the payment summary and the day close. Money in forms is yuan;
// everything sent or received is integer cents.
import { formatMoney, todayText, toCents } from '../../format.js'
import { yuanOf } from './feeForms.js'

export const PAYMENT_STATUSES = ['有效', '已作废']
export const VOIDED = '已作废'

/**
 * One owing record in the payment dialog.
 * @typedef {object} PayLine
 * @property {number} feeId
 * @property {string} itemName
 * @property {string} period
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {number} owedCents
 * @property {boolean} ticked
 * @property {number | string} amountYuan  this payment's amount; '' while the field is empty
 */

/**
 * The dialog's lines from the house's owing records: each ticked when its id is in `ticked`
 * (every one when `ticked` is null: "整户收款"), its amount what it owes.
 * @param {import('../../api/records.js').FeeRecord[]} records
 * @param {number[] | null} ticked
 * @returns {PayLine[]}
 */
export function payLines(records, ticked) {
  return (records ?? []).map((r) => {
    const owedCents = Number(r.arrearsCents) || Math.max(0, (r.receivableCents ?? 0) - (r.receivedCents ?? 0))
    return {
      feeId: r.id,
      itemName: r.itemName,
      period: r.period,
      receivableCents: r.receivableCents,
      receivedCents: r.receivedCents,
      owedCents,
      ticked: ticked === null || ticked.includes(r.id),
      amountYuan: yuanOf(owedCents),
    }
  })
}

/** A blank payment of a house, dated today. */
export function blankCollect(houseId = 0, now = new Date()) {
  return {
    houseId,
    lines: /** @type {PayLine[]} */ ([]),
    payMethod: '',
    payDate: todayText(now),
    receiptNo: '',
    remark: '',
  }
}

const ticked = (lines) => lines.filter((l) => l.ticked)

/** The ticked lines' total in cents and their number. */
export function collectTotal(lines) {
  const chosen = ticked(lines)
  return { cents: chosen.reduce((sum, l) => sum + toCents(l.amountYuan), 0), count: chosen.length }
}

/** Whether a line asks for more than its record owes (shown in red before saving). */
export const overOwed = (line) => line.ticked && toCents(line.amountYuan) > line.owedCents

/** The first failing rule of the payment form, or '' (the back end's words). */
export function checkCollect(form) {
  if (!(form.houseId > 0)) return '请选择房屋'
  const chosen = ticked(form.lines)
  if (chosen.length === 0) return '请选择要收款的费用'
  for (const line of chosen) {
    if (!(toCents(line.amountYuan) > 0)) return '本次收款金额必须大于 0'
    if (overOwed(line))
      return `本次收款不能超过欠费金额 ¥${formatMoney(line.owedCents)}（${line.itemName} ${line.period}）`
  }
  if (!form.payMethod) return '请选择收费方式'
  return ''
}

/**
 * The `PaymentInput` the form records: the ticked lines in cents, texts trimmed.
 * @returns {import('../../api/payment.js').PaymentInput}
 */
export function paymentInput(form) {
  return {
    houseId: form.houseId,
    lines: ticked(form.lines).map((l) => ({ feeId: l.feeId, amountCents: toCents(l.amountYuan) })),
    payMethod: form.payMethod,
    payDate: form.payDate ?? '',
    receiptNo: String(form.receiptNo ?? '').trim(),
    remark: String(form.remark ?? '').trim(),
  }
}

/** "SF…0001 – SF…0009", one number alone, or "—" for a day without payments. */
export function receiptRange(first, last) {
  if (!first && !last) return '—'
  if (!last || first === last) return first || last
  return `${first} – ${last}`
}

/**
 * Every method the page offers with its total (0 where none was taken), then any other
 * method the answer holds, so the strip and the printed sheet always list the same rows.
 * @param {import('../../api/payment.js').MethodTotal[]} methods
 * @param {string[]} offered
 */
export function methodRows(methods, offered) {
  const byName = new Map((methods ?? []).map((m) => [m.method, m]))
  const rows = offered.map((method) => byName.get(method) ?? { method, count: 0, amountCents: 0 })
  for (const m of methods ?? []) if (!offered.includes(m.method)) rows.push(m)
  return rows
}
