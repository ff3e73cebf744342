// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} FeeReport
 * @property {FeeReportRow[]} rows
 * @property {FeeReportRow} total
 */

/**
 * @typedef {object} FeeReportRow
 * @property {string} group
 * @property {number} households
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {number} arrearsCents
 * @property {number} rate
 */

/**
 * @typedef {object} LedgerCategoryRow
 * @property {string} kind
 * @property {string} category
 * @property {number} amountCents
 * @property {number} percent
 */

/**
 * @typedef {object} LedgerReport
 * @property {LedgerReportRow[]} rows
 * @property {LedgerCategoryRow[]} categories
 * @property {number} incomeCents
 * @property {number} expenseCents
 * @property {number} balanceCents
 */

/**
 * @typedef {object} LedgerReportRow
 * @property {string} month
 * @property {number} incomeCents
 * @property {number} expenseCents
 * @property {number} balanceCents
 */

/**
 * @typedef {object} NameCount
 * @property {string} name
 * @property {number} count
 * @property {number} percent
 */

/**
 * @typedef {object} WorkOrderReport
 * @property {number} total
 * @property {number} pending
 * @property {number} processing
 * @property {number} done
 * @property {number} rejected
 * @property {number} doneRate
 * @property {number} avgHours
 * @property {NameCount[]} typeRows
 * @property {NameCount[]} statusRows
 */

/**
 * Guard: read(report).
 * @param {{ from: string, to: string, building: string, groupBy: string }} args
 * @returns {Promise<string>}
 */
export const ExportFeeReport = ({ from, to, building, groupBy }) =>
  callApp('ExportFeeReport', from, to, building, groupBy)

/**
 * Guard: read(report).
 * @param {{ from: string, to: string }} args
 * @returns {Promise<string>}
 */
export const ExportLedgerReport = ({ from, to }) => callApp('ExportLedgerReport', from, to)

/**
 * Guard: read(report).
 * @param {{ from: string, to: string }} args
 * @returns {Promise<string>}
 */
export const ExportWorkOrderReport = ({ from, to }) => callApp('ExportWorkOrderReport', from, to)

/**
 * Guard: read(report).
 * @param {{ from: string, to: string, building: string, groupBy: string }} args
 * @returns {Promise<FeeReport>}
 */
export const GetFeeReport = ({ from, to, building, groupBy }) => callApp('GetFeeReport', from, to, building, groupBy)

/**
 * Guard: read(report).
 * @param {{ from: string, to: string }} args
 * @returns {Promise<LedgerReport>}
 */
export const GetLedgerReport = ({ from, to }) => callApp('GetLedgerReport', from, to)

/**
 * Guard: read(report).
 * @param {{ from: string, to: string }} args
 * @returns {Promise<WorkOrderReport>}
 */
export const GetWorkOrderReport = ({ from, to }) => callApp('GetWorkOrderReport', from, to)
