// The cash book: payments with their lines, the payment list with its summary, one payment's
// receipt, and the cashier's day close. Named and keyed like the back end's records.
export {}

/**
 * One line of a payment to be recorded: an amount (> 0) towards one fee record of the house.
 * @typedef {object} PaymentLineInput
 * @property {number} feeId
 * @property {number} amountCents
 */

/**
 * Argument of RecordPayment. receiptNo "" issues the next number; payDate "" is today.
 * @typedef {object} PaymentInput
 * @property {number} houseId
 * @property {PaymentLineInput[]} lines
 * @property {string} payMethod
 * @property {string} payDate
 * @property {string} receiptNo
 * @property {string} remark
 */

/**
 * One stored line of a payment.
 * @typedef {object} PaymentLine
 * @property {number} feeId
 * @property {string} itemName
 * @property {string} period
 * @property {number} amountCents
 */

/**
 * One collection from one house at one time, with one receipt. status "有效" or "已作废";
 * broughtOver marks a payment carried over from before payments were records (or imported);
 * items joins the lines' item and period ("物业费 2026-11、停车费 2026-11").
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
 * Filter of ListPayments, ExportPayments and ListDayCloses (which reads page, size, cashier,
 * from and to). keyword: room, owner name or phone, receipt number; from/to: pay date;
 * status "" / "有效" / "已作废". Absent keys count as empty.
 * @typedef {object} PaymentQuery
 * @property {number} [page]
 * @property {number} [size]  0: unpaged (exports)
 * @property {string} [keyword]
 * @property {string} [building]
 * @property {string} [cashier]
 * @property {string} [method]
 * @property {string} [from]
 * @property {string} [to]
 * @property {string} [status]
 */

/**
 * @typedef {object} MethodTotal
 * @property {string} method
 * @property {number} count
 * @property {number} amountCents
 */

/**
 * count, amountCents and methods cover valid payments only; voided ones are counted apart.
 * @typedef {object} PaymentSummary
 * @property {number} count
 * @property {number} amountCents
 * @property {MethodTotal[]} methods
 * @property {number} voidedCount
 * @property {number} voidedCents
 */

/**
 * Answer of ListPayments, newest first.
 * @typedef {object} PaymentListResult
 * @property {Payment[]} list
 * @property {number} total
 * @property {PaymentSummary} summary
 */

/**
 * Answer of GetPaymentReceipt: one payment's receipt. owingAfterCents is what the house owes
 * now over all its records; a voided payment's receipt has status "已作废" and its reason.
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
 * Argument of GetDayClose; cashier "" is the signed-in user.
 * @typedef {object} DayCloseQuery
 * @property {string} date
 * @property {string} cashier
 */

/**
 * A cashier's day: the payments of that pay date (voided ones listed, counted apart).
 * closeId 0 and closedAt "" while the day is open.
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
 * One stored day close; status "已日结" or "已撤销" (reopened by the administrator).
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
 * Answer of ListDayCloses, newest first.
 * @typedef {object} DayCloseListResult
 * @property {DayCloseRecord[]} list
 * @property {number} total
 */
