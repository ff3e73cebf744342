// The fees page's form rules: the two ways into the fee record form, its checks and the
// record it sends, the item and room labels, and the arrears figures. Money in forms is
// yuan; everything sent or received is integer cents.
import { defaultPeriod, todayText, toCents } from '../../format.js'
import { useUnit } from '../meters/forms.js'

export const PAY_METHODS = ['现金', '微信', '支付宝', '银行转账', 'POS 刷卡']
export const URGE_METHODS = ['电话', '短信', '微信', '上门']
export const FEE_STATUSES = ['未缴纳', '部分缴纳', '已结清']
export const NO_OWNER = '未登记业主'
export const ITEM_FIRST = '请先选择收费项目'

/** Cents as the yuan number a money input holds. */
export const yuanOf = (cents) => (Number(cents) || 0) / 100

/** "收费登记": a new record, paid today unless changed. */
export function blankPayment(now = new Date()) {
  return {
    id: 0,
    houseId: 0,
    itemId: 0,
    period: '',
    receivableYuan: 0,
    receivedYuan: 0,
    payMethod: '',
    payDate: todayText(now),
    receiptNo: '',
    adjustReason: '',
  }
}

/** "编辑" of a stored record: everything as stored, so nothing is lost on save. */
export function paymentFromRecord(record) {
  return {
    id: record.id,
    houseId: record.houseId,
    itemId: record.itemId,
    period: record.period ?? '',
    receivableYuan: yuanOf(record.receivableCents),
    receivedYuan: yuanOf(record.receivedCents),
    payMethod: record.payMethod ?? '',
    payDate: record.payDate ?? '',
    receiptNo: record.receiptNo ?? '',
    adjustReason: record.adjustReason ?? '',
  }
}

const isEmpty = (v) => v === '' || v == null

/** The first failing rule of the payment form, or ''. */
export function checkPayment(form) {
  if (!(form.houseId > 0) || !(form.itemId > 0)) return '请选择房屋与收费项目'
  if (!String(form.period ?? '').trim()) return '请填写费用期间'
  const receivable = toCents(form.receivableYuan)
  if (!(receivable > 0)) return '应收金额必须大于 0'
  if (toCents(form.receivedYuan) > receivable)
    return form.id > 0 ? '应收金额不能小于已收金额' : '实收金额不能大于应收金额'
  return ''
}

/** The `FeeInput` the form saves. */
export function feeInput(form) {
  return {
    id: form.id,
    houseId: form.houseId,
    itemId: form.itemId,
    period: String(form.period ?? '').trim(),
    receivableCents: toCents(form.receivableYuan),
    receivedCents: toCents(isEmpty(form.receivedYuan) ? 0 : form.receivedYuan),
    payMethod: form.payMethod ?? '',
    payDate: form.payDate ?? '',
    receiptNo: form.receiptNo ?? '',
    adjustReason: form.adjustReason ?? '',
  }
}

/**
 * A new suggestion: the receivable always follows it; the received amount follows too unless
 * the user typed one.
 */
export function applySuggestion(form, cents, receivedTyped) {
  form.receivableYuan = yuanOf(cents)
  if (!receivedTyped || isEmpty(form.receivedYuan) || Number(form.receivedYuan) === 0) {
    form.receivedYuan = form.receivableYuan
  }
}

/** Choosing an item of a new record proposes the current period of its cycle. */
export function applyItemChoice(form, item, now = new Date()) {
  if (item) form.period = defaultPeriod(item.cycle, now)
}

const unitOf = (method) => (method === '按面积' ? '㎡' : '户')

/** Item choice of the payment dialog. */
export function itemPayLabel(item) {
  if (item.method === '按用量')
    return `${item.name}（${item.method} · ${(item.unitPriceMilli / 1000).toFixed(3)} 元/${useUnit(item.meterKind)}）`
  const price = yuanOf(item.unitPriceCents).toFixed(2)
  return `${item.name}（${item.method} · ${price} 元/${unitOf(item.method)}）`
}

/** Item choice of the generation dialog. */
export function itemCycleLabel(item) {
  return `${item.name}（${item.method} · ${item.cycle}）`
}

/** House choice of the payment dialog. */
export function roomLabel(room) {
  return `${room.roomText}（${room.owner || NO_OWNER}）`
}

/** The pill of the longest overdue days: red above 90 days, amber above 0. */
/**
 * The item "登记催缴" on a house row starts from: the one overdue longest (the first such
 * item on a tie), so a charge not yet due is never the one chased.
 * @param {import('../../api/arrears.js').ArrearRow} row
 */
export function mostOverdueItem(row) {
  let best = row.items[0]
  for (const item of row.items) if (item.days > best.days) best = item
  return best
}

export function overdueClass(days) {
  if (days > 90) return 'hot'
  if (days > 0) return 'warn'
  return ''
}
