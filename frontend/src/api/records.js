// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
export {}

/**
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
 * @property {string} status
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
 * @template T
 * @typedef {object} ListResult
 * @property {T[]} list
 * @property {number} total
 */

/**
 * @typedef {object} Query
 * @property {number} [page]
 * @property {number} [size]
 * @property {string} [keyword]
 * @property {string} [building]
 * @property {string} [status]
 * @property {string} [from]
 * @property {string} [to]
 * @property {number} [itemId]
 * @property {string} [kind]
 * @property {string} [category]
 * @property {string} [role]
 * @property {string} [action]
 * @property {string} [username]
 * @property {boolean} [onlyArrears]
 */
