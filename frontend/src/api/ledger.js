// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Ledger
 * @property {number} id
 * @property {string} date
 * @property {string} kind
 * @property {string} category
 * @property {number} amountCents
 * @property {string} counterpart
 * @property {string} handler
 * @property {string} remark
 * @property {string} attachment
 * @property {string} createdAt
 */

/**
 * @typedef {object} LedgerListResult
 * @property {Ledger[]} list
 * @property {number} total
 * @property {LedgerSummary} summary
 */

/**
 * @typedef {object} LedgerSummary
 * @property {number} incomeCents
 * @property {number} expenseCents
 * @property {number} balanceCents
 * @property {number} count
 */

/**
 * Guard: write(ledger).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteLedger = ({ id }) => callApp('DeleteLedger', id)

/**
 * Guard: read(ledger).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportLedger = ({ query }) => callApp('ExportLedger', query)

/**
 * Guard: read(ledger).
 * @param {{ query: Query }} args
 * @returns {Promise<LedgerListResult>}
 */
export const ListLedger = ({ query }) => callApp('ListLedger', query)

/**
 * Guard: write(ledger).
 * @param {{ entry: Partial<Ledger> }} args
 * @returns {Promise<null>}
 */
export const SaveLedger = ({ entry }) => callApp('SaveLedger', entry)
