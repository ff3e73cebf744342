// The ledger page's forms and texts, kept apart from the components so they can be tested
// without mounting anything.
import { formatMoney, todayText, toCents } from '../../format.js'

export const INCOME = '收入'
export const EXPENSE = '支出'
export const KINDS = [INCOME, EXPENSE]

/** @returns {import('../../api/ledger.js').LedgerSummary} */
export const blankSummary = () => ({ incomeCents: 0, expenseCents: 0, balanceCents: 0, count: 0 })

/**
 * The categories of each kind, and all of them once each (income first) for the filter.
 * @param {import('../../api/dict.js').Dict[]} income
 * @param {import('../../api/dict.js').Dict[]} expense
 */
export function categoriesOf(income, expense) {
  const values = (dicts) => dicts.filter((d) => d.enabled).map((d) => d.value)
  const byKind = { [INCOME]: values(income), [EXPENSE]: values(expense) }
  return { byKind, all: [...new Set([...byKind[INCOME], ...byKind[EXPENSE]])] }
}

/**
 * The dialog's form: the amount in yuan as typed until saved.
 * @typedef {Omit<import('../../api/ledger.js').Ledger, 'amountCents'|'attachment'|'createdAt'> & { amount: number|string }} LedgerForm
 */

/** @returns {LedgerForm} */
export function blankEntry(firstIncomeCategory = '', handler = '') {
  return {
    id: 0,
    date: todayText(),
    kind: INCOME,
    category: firstIncomeCategory,
    amount: '',
    counterpart: '',
    handler,
    remark: '',
  }
}

/**
 * @param {import('../../api/ledger.js').Ledger} row
 * @returns {LedgerForm}
 */
export function entryFromRow(row) {
  return {
    id: row.id,
    date: row.date,
    kind: row.kind,
    category: row.category,
    amount: (row.amountCents ?? 0) / 100,
    counterpart: row.counterpart ?? '',
    handler: row.handler ?? '',
    remark: row.remark ?? '',
  }
}

/** The first failing rule of the dialog, or "". */
export function checkEntry(form) {
  if (!form.date) return '请选择日期'
  if (!form.category) return '请选择收支分类'
  if (!(toCents(form.amount) > 0)) return '金额必须大于 0'
  return ''
}

/** The SaveLedger argument; the page never attaches a file. */
export function ledgerInput(form) {
  return {
    id: form.id,
    date: form.date,
    kind: form.kind,
    category: form.category,
    amountCents: toCents(form.amount),
    counterpart: form.counterpart,
    handler: form.handler,
    remark: form.remark,
    attachment: '',
  }
}

/** "+¥1,234.56" for income, "-¥1,234.56" otherwise. */
export function signedAmount(entry) {
  return `${entry.kind === INCOME ? '+' : '-'}¥${formatMoney(entry.amountCents)}`
}
