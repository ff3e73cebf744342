// The income and expense ledger.
export {}

/**
 * One ledger entry; id 0 in SaveLedger creates, createdAt is ignored on save.
 * @typedef {object} Ledger
 * @property {number} id
 * @property {string} date  year-month-day
 * @property {string} kind  "收入" or "支出"
 * @property {string} category
 * @property {number} amountCents  above 0
 * @property {string} counterpart
 * @property {string} handler  display name of the staff member
 * @property {string} remark
 * @property {string} attachment  always "" from the ledger page
 * @property {string} createdAt
 */

/**
 * Totals over every entry that matches the filter, not only the page.
 * @typedef {object} LedgerSummary
 * @property {number} incomeCents
 * @property {number} expenseCents
 * @property {number} balanceCents
 * @property {number} count
 */

/**
 * @typedef {object} LedgerListResult
 * @property {Ledger[]} list
 * @property {number} total
 * @property {LedgerSummary} summary
 */
