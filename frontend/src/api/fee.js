// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/** @typedef {import('./records.js').FeeRecord} FeeRecord */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} FeeInput
 * @property {number} [id]
 * @property {number} [houseId]
 * @property {number} [itemId]
 * @property {string} [period]
 * @property {number} [receivableCents]
 * @property {number} [receivedCents]
 * @property {string} [payMethod]
 * @property {string} [payDate]
 * @property {string} [receiptNo]
 * @property {string} [adjustReason]
 */

/**
 * @typedef {object} FeeListResult
 * @property {FeeRecord[]} list
 * @property {number} total
 * @property {FeeSummary} summary
 */

/**
 * @typedef {object} FeeSummary
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {number} arrearsCents
 * @property {number} count
 */

/**
 * @typedef {object} GenerateInput
 * @property {number} [itemId]
 * @property {string} [period]
 * @property {string} [buildingNo]
 */

/**
 * @typedef {object} GenerateResult
 * @property {number} created
 * @property {number} skipped
 * @property {number} total
 * @property {SkippedHouse[]} skippedHouses
 */

/**
 * @typedef {object} Receipt
 * @property {string} title
 * @property {string} company
 * @property {string} receiptNo
 * @property {string} roomText
 * @property {string} ownerName
 * @property {string} itemName
 * @property {string} period
 * @property {number} amountCents
 * @property {string} payMethod
 * @property {string} payDate
 * @property {string} cashier
 * @property {string} remark
 * @property {string} payer
 * @property {string} amountWords
 */

/**
 * @typedef {object} SkippedHouse
 * @property {number} houseId
 * @property {string} roomText
 * @property {string} reason
 */

/**
 * Guard: read(fees).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportFees = ({ query }) => callApp('ExportFees', query)

/**
 * Guard: write(fees).
 * @param {{ input: GenerateInput }} args
 * @returns {Promise<GenerateResult>}
 */
export const GenerateReceivables = ({ input }) => callApp('GenerateReceivables', input)

/**
 * Guard: read(fees).
 * @param {{ id: number }} args
 * @returns {Promise<FeeRecord>}
 */
export const GetFeeRecord = ({ id }) => callApp('GetFeeRecord', id)

/**
 * Guard: read(fees).
 * @param {{ feeId: number }} args
 * @returns {Promise<Receipt>}
 */
export const GetReceipt = ({ feeId }) => callApp('GetReceipt', feeId)

/**
 * Guard: read(fees).
 * @param {{ query: Query }} args
 * @returns {Promise<FeeListResult>}
 */
export const ListFeeRecords = ({ query }) => callApp('ListFeeRecords', query)

/**
 * Guard: write(fees).
 * @param {{ input: FeeInput }} args
 * @returns {Promise<number>}
 */
export const SaveFeeRecord = ({ input }) => callApp('SaveFeeRecord', input)
