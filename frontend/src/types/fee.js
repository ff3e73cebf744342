// Fee items, fee records with their totals, receipts, batch billing, arrears and dunning.
export {}

/**
 * One charge kind; refCount (records using it) is filled by the list only.
 * @typedef {object} FeeItem
 * @property {number} id
 * @property {string} name
 * @property {string} method  "按面积", "按户" or "按车位"
 * @property {number} unitPriceCents  per ㎡ for "按面积", per house or space otherwise
 * @property {string} cycle  "月", "季", "年" or "一次性"
 * @property {boolean} enabled
 * @property {string} remark
 * @property {number} refCount
 */

/**
 * One row of the fee list; status, arrears, room text and owner are derived when read.
 * @typedef {object} FeeRecord
 * @property {number} id
 * @property {number} houseId
 * @property {number} itemId
 * @property {string} period
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {number} arrearsCents
 * @property {string} payMethod
 * @property {string} payDate
 * @property {string} cashier
 * @property {string} receiptNo
 * @property {string} adjustReason
 * @property {string} status  "已结清", "部分缴纳" or "未缴纳"
 * @property {string} roomText
 * @property {string} ownerName
 * @property {string} ownerPhone
 * @property {string} itemName
 * @property {string} cycle
 * @property {number} area
 * @property {number} unitPriceCents
 * @property {string} createdAt
 */

/**
 * Argument of SaveFeeRecord; id 0 registers a new record.
 * @typedef {object} FeeInput
 * @property {number} id
 * @property {number} houseId
 * @property {number} itemId
 * @property {string} period
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {string} payMethod
 * @property {string} payDate
 * @property {string} receiptNo
 * @property {string} adjustReason
 */

/**
 * Totals over every record matching the filters, not only the page.
 * @typedef {object} FeeSummary
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {number} arrearsCents
 * @property {number} count
 */

/**
 * Answer of ListFeeRecords.
 * @typedef {object} FeeListResult
 * @property {FeeRecord[]} list
 * @property {number} total
 * @property {FeeSummary} summary
 */

/**
 * Answer of GetReceipt.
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
 * @property {string} payer the principal owner, or "未登记业主"
 * @property {string} amountWords amountCents in capital numerals, "壹佰元整"
 */

/**
 * Argument of GenerateReceivables; buildingNo "" bills the whole community.
 * @typedef {object} GenerateInput
 * @property {number} itemId
 * @property {string} period
 * @property {string} buildingNo
 */

/**
 * Answer of GenerateReceivables; created + skipped == total.
 * @typedef {object} GenerateResult
 * @property {number} created
 * @property {number} skipped
 * @property {number} total
 */

/**
 * One owing fee record of an arrears row. receivableCents and receivedCents are the
 * record's stored amounts, so a payment taken from the arrears list starts from them.
 * @typedef {object} ArrearItem
 * @property {number} feeId
 * @property {string} itemName
 * @property {string} period
 * @property {number} outstandingCents
 * @property {number} days  days overdue, 0 when not yet due
 * @property {string} status
 * @property {number} receivableCents
 * @property {number} receivedCents
 */

/**
 * One owing house with its records (ListArrears answers an array of these).
 * @typedef {object} ArrearRow
 * @property {number} houseId
 * @property {string} roomText
 * @property {string} ownerName
 * @property {string} phone
 * @property {number} arrearsCents
 * @property {number} maxDays
 * @property {string} lastPayDate
 * @property {string} level  "重度", "中度", "轻度" or "未到期"
 * @property {ArrearItem[]} items
 */

/**
 * One dunning contact; outstandingCents is the record's current remainder (0 once settled).
 * @typedef {object} Urge
 * @property {number} id
 * @property {number} feeId
 * @property {string} urgeTime
 * @property {string} method
 * @property {string} operator
 * @property {string} reply
 * @property {string} roomText
 * @property {string} itemName
 * @property {string} period
 * @property {number} outstandingCents
 */
