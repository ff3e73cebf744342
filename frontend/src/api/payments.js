// The cash book's operations, one typed function each, named as the back end's operation
// table names them and taking its arguments in the table's order, so the type check catches
// a wrong field and a module generated from the table can take this one's place.
import { callApp } from '../bridge.js'

/** @typedef {import('../types/fee.js').FeeRecord} FeeRecord */
/** @typedef {import('../types/payment.js').Payment} Payment */
/** @typedef {import('../types/payment.js').PaymentInput} PaymentInput */
/** @typedef {import('../types/payment.js').PaymentQuery} PaymentQuery */
/** @typedef {import('../types/payment.js').PaymentListResult} PaymentListResult */
/** @typedef {import('../types/payment.js').PaymentReceipt} PaymentReceipt */
/** @typedef {import('../types/payment.js').DayCloseQuery} DayCloseQuery */
/** @typedef {import('../types/payment.js').DayClose} DayClose */
/** @typedef {import('../types/payment.js').DayCloseRecord} DayCloseRecord */
/** @typedef {import('../types/payment.js').DayCloseListResult} DayCloseListResult */

/**
 * The house's records with something owing, oldest period first.
 * @param {number} houseId
 * @returns {Promise<FeeRecord[]>}
 */
export const ListOwingFees = (houseId) => callApp('ListOwingFees', houseId)

/**
 * Stores one payment with its lines; answers it with its receipt number.
 * @param {PaymentInput} input
 * @returns {Promise<Payment>}
 */
export const RecordPayment = (input) => callApp('RecordPayment', input)

/**
 * Marks the whole payment void (reason required); it stays listed.
 * @param {number} paymentId
 * @param {string} reason
 * @returns {Promise<null>}
 */
export const VoidPayment = (paymentId, reason) => callApp('VoidPayment', paymentId, reason)

/**
 * @param {PaymentQuery} query
 * @returns {Promise<PaymentListResult>}
 */
export const ListPayments = (query) => callApp('ListPayments', query)

/**
 * Every payment with a line on the record, newest first, each with all its lines.
 * @param {number} feeId
 * @returns {Promise<Payment[]>}
 */
export const ListFeePayments = (feeId) => callApp('ListFeePayments', feeId)

/**
 * @param {number} paymentId
 * @returns {Promise<PaymentReceipt>}
 */
export const GetPaymentReceipt = (paymentId) => callApp('GetPaymentReceipt', paymentId)

/**
 * The payment list as a workbook ("收款流水"); the saved path, "" when the save was cancelled.
 * @param {PaymentQuery} query
 * @returns {Promise<string>}
 */
export const ExportPayments = (query) => callApp('ExportPayments', query)

/**
 * Every cashier name in payments, for the filter.
 * @returns {Promise<string[]>}
 */
export const PaymentCashiers = () => callApp('PaymentCashiers')

/**
 * @param {DayCloseQuery} query
 * @returns {Promise<DayClose>}
 */
export const GetDayClose = (query) => callApp('GetDayClose', query)

/**
 * Closes the signed-in user's own day.
 * @param {string} date
 * @returns {Promise<DayCloseRecord>}
 */
export const CloseDay = (date) => callApp('CloseDay', date)

/**
 * The administrator reopens a close.
 * @param {number} closeId
 * @param {string} reason
 * @returns {Promise<null>}
 */
export const ReopenDay = (closeId, reason) => callApp('ReopenDay', closeId, reason)

/**
 * @param {PaymentQuery} query  page, size, cashier, from, to
 * @returns {Promise<DayCloseListResult>}
 */
export const ListDayCloses = (query) => callApp('ListDayCloses', query)
