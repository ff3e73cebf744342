// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/** @typedef {import('./records.js').FeeRecord} FeeRecord */
/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */

/**
 * @typedef {object} DayClose
 * @property {string} date
 * @property {string} cashier
 * @property {string} title
 * @property {string} company
 * @property {number} count
 * @property {number} amountCents
 * @property {MethodTotal[]} methods
 * @property {number} voidedCount
 * @property {number} voidedCents
 * @property {string} firstReceiptNo
 * @property {string} lastReceiptNo
 * @property {Payment[]} payments
 * @property {number} closeId
 * @property {string} closedAt
 */

/**
 * @typedef {object} DayCloseQuery
 * @property {string} [date]
 * @property {string} [cashier]
 */

/**
 * @typedef {object} DayCloseRecord
 * @property {number} id
 * @property {string} date
 * @property {string} cashier
 * @property {number} count
 * @property {number} amountCents
 * @property {MethodTotal[]} methods
 * @property {number} voidedCount
 * @property {number} voidedCents
 * @property {string} firstReceiptNo
 * @property {string} lastReceiptNo
 * @property {string} closedAt
 * @property {string} closedBy
 * @property {string} status
 * @property {string} reopenTime
 * @property {string} reopenBy
 * @property {string} reopenReason
 */

/**
 * @typedef {object} MethodTotal
 * @property {string} method
 * @property {number} count
 * @property {number} amountCents
 */

/**
 * @typedef {object} Payment
 * @property {number} id
 * @property {number} houseId
 * @property {string} receiptNo
 * @property {string} roomText
 * @property {string} ownerName
 * @property {string} payMethod
 * @property {string} payDate
 * @property {string} cashier
 * @property {number} amountCents
 * @property {string} remark
 * @property {string} status
 * @property {boolean} broughtOver
 * @property {string} voidTime
 * @property {string} voidBy
 * @property {string} voidReason
 * @property {string} createdAt
 * @property {string} items
 * @property {PaymentLine[]} lines
 */

/**
 * @typedef {object} PaymentInput
 * @property {number} [houseId]
 * @property {PaymentLineInput[]} [lines]
 * @property {string} [payMethod]
 * @property {string} [payDate]
 * @property {string} [receiptNo]
 * @property {string} [remark]
 */

/**
 * @typedef {object} PaymentLine
 * @property {number} feeId
 * @property {string} itemName
 * @property {string} period
 * @property {number} amountCents
 */

/**
 * @typedef {object} PaymentLineInput
 * @property {number} [feeId]
 * @property {number} [amountCents]
 */

/**
 * @typedef {object} PaymentListResult
 * @property {Payment[]} list
 * @property {number} total
 * @property {PaymentSummary} summary
 */

/**
 * @typedef {object} PaymentQuery
 * @property {number} [page]
 * @property {number} [size]
 * @property {string} [keyword]
 * @property {string} [building]
 * @property {string} [cashier]
 * @property {string} [method]
 * @property {string} [from]
 * @property {string} [to]
 * @property {string} [status]
 */

/**
 * @typedef {object} PaymentReceipt
 * @property {string} title
 * @property {string} company
 * @property {string} receiptNo
 * @property {string} roomText
 * @property {string} ownerName
 * @property {string} payer
 * @property {PaymentLine[]} lines
 * @property {number} amountCents
 * @property {string} amountWords
 * @property {string} payMethod
 * @property {string} payDate
 * @property {string} cashier
 * @property {string} remark
 * @property {number} owingAfterCents
 * @property {string} status
 * @property {string} voidReason
 */

/**
 * @typedef {object} PaymentSummary
 * @property {number} count
 * @property {number} amountCents
 * @property {MethodTotal[]} methods
 * @property {number} voidedCount
 * @property {number} voidedCents
 */

/**
 * Guard: write(fees).
 * @param {{ date: string }} args
 * @returns {Promise<DayCloseRecord>}
 */
export const CloseDay = ({ date }) => callApp('CloseDay', date)

/**
 * Guard: read(fees).
 * @param {{ query: PaymentQuery }} args
 * @returns {Promise<string>}
 */
export const ExportPayments = ({ query }) => callApp('ExportPayments', query)

/**
 * Guard: read(fees).
 * @param {{ query: DayCloseQuery }} args
 * @returns {Promise<DayClose>}
 */
export const GetDayClose = ({ query }) => callApp('GetDayClose', query)

/**
 * Guard: read(fees).
 * @param {{ paymentId: number }} args
 * @returns {Promise<PaymentReceipt>}
 */
export const GetPaymentReceipt = ({ paymentId }) => callApp('GetPaymentReceipt', paymentId)

/**
 * Guard: read(fees).
 * @param {{ query: PaymentQuery }} args
 * @returns {Promise<ListResult<DayCloseRecord>>}
 */
export const ListDayCloses = ({ query }) => callApp('ListDayCloses', query)

/**
 * Guard: read(fees).
 * @param {{ feeId: number }} args
 * @returns {Promise<Payment[]>}
 */
export const ListFeePayments = ({ feeId }) => callApp('ListFeePayments', feeId)

/**
 * Guard: read(fees).
 * @param {{ houseId: number }} args
 * @returns {Promise<FeeRecord[]>}
 */
export const ListOwingFees = ({ houseId }) => callApp('ListOwingFees', houseId)

/**
 * Guard: read(fees).
 * @param {{ query: PaymentQuery }} args
 * @returns {Promise<PaymentListResult>}
 */
export const ListPayments = ({ query }) => callApp('ListPayments', query)

/**
 * Guard: read(fees).
 * @returns {Promise<string[]>}
 */
export const PaymentCashiers = () => callApp('PaymentCashiers')

/**
 * Guard: write(fees).
 * @param {{ input: PaymentInput }} args
 * @returns {Promise<Payment>}
 */
export const RecordPayment = ({ input }) => callApp('RecordPayment', input)

/**
 * Guard: admin.
 * @param {{ closeId: number, reason: string }} args
 * @returns {Promise<null>}
 */
export const ReopenDay = ({ closeId, reason }) => callApp('ReopenDay', closeId, reason)

/**
 * Guard: write(fees).
 * @param {{ paymentId: number, reason: string }} args
 * @returns {Promise<null>}
 */
export const VoidPayment = ({ paymentId, reason }) => callApp('VoidPayment', paymentId, reason)
