// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} FeeItem
 * @property {number} id
 * @property {string} name
 * @property {string} method
 * @property {number} unitPriceCents
 * @property {string} cycle
 * @property {boolean} enabled
 * @property {string} remark
 * @property {number} refCount
 * @property {string} meterKind
 * @property {number} unitPriceMilli
 */

/**
 * Guard: admin.
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteFeeItem = ({ id }) => callApp('DeleteFeeItem', id)

/**
 * Guard: admin.
 * @returns {Promise<string>}
 */
export const ExportFeeItems = () => callApp('ExportFeeItems')

/**
 * Guard: login.
 * @param {{ all: boolean }} args
 * @returns {Promise<FeeItem[]>}
 */
export const ListFeeItems = ({ all }) => callApp('ListFeeItems', all)

/**
 * Guard: admin.
 * @param {{ item: Partial<FeeItem> }} args
 * @returns {Promise<null>}
 */
export const SaveFeeItem = ({ item }) => callApp('SaveFeeItem', item)

/**
 * Guard: login.
 * @param {{ houseId: number, itemId: number }} args
 * @returns {Promise<number>}
 */
export const SuggestedReceivable = ({ houseId, itemId }) => callApp('SuggestedReceivable', houseId, itemId)
