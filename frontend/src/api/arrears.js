// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} ArrearItem
 * @property {number} feeId
 * @property {string} itemName
 * @property {string} period
 * @property {number} outstandingCents
 * @property {number} days
 * @property {string} status
 * @property {number} receivableCents
 * @property {number} receivedCents
 */

/**
 * @typedef {object} ArrearRow
 * @property {number} houseId
 * @property {string} roomText
 * @property {string} ownerName
 * @property {string} phone
 * @property {number} arrearsCents
 * @property {number} maxDays
 * @property {string} lastPayDate
 * @property {string} level
 * @property {ArrearItem[]} items
 */

/**
 * @typedef {object} ArrearsPage
 * @property {ArrearRow[]} list
 * @property {number} total
 * @property {ArrearsSummary} summary
 */

/**
 * @typedef {object} ArrearsSummary
 * @property {number} households
 * @property {number} arrearsCents
 * @property {number} heavy
 */

/**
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

/**
 * Guard: write(fees).
 * @param {{ feeId: number, method: string, reply: string }} args
 * @returns {Promise<null>}
 */
export const AddUrge = ({ feeId, method, reply }) => callApp('AddUrge', feeId, method, reply)

/**
 * Guard: read(fees).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportArrears = ({ query }) => callApp('ExportArrears', query)

/**
 * Guard: read(fees).
 * @param {{ query: Query }} args
 * @returns {Promise<ArrearRow[]>}
 */
export const ListArrears = ({ query }) => callApp('ListArrears', query)

/**
 * Guard: read(fees).
 * @param {{ query: Query }} args
 * @returns {Promise<ArrearsPage>}
 */
export const ListArrearsPage = ({ query }) => callApp('ListArrearsPage', query)

/**
 * Guard: read(fees).
 * @param {{ feeId: number }} args
 * @returns {Promise<Urge[]>}
 */
export const ListUrges = ({ feeId }) => callApp('ListUrges', feeId)
