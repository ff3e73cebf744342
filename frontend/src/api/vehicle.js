// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Vehicle
 * @property {number} id
 * @property {string} plateNo
 * @property {string} color
 * @property {string} vtype
 * @property {string} ownerName
 * @property {string} phone
 * @property {number} parkingId
 * @property {number} houseId
 * @property {string} expireDate
 * @property {string} remark
 * @property {string} parkingCode
 * @property {string} roomText
 * @property {string} expireState
 * @property {number} daysLeft
 */

/**
 * Guard: write(parking).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteVehicle = ({ id }) => callApp('DeleteVehicle', id)

/**
 * Guard: read(parking).
 * @returns {Promise<Vehicle[]>}
 */
export const ExpiringVehicles = () => callApp('ExpiringVehicles')

/**
 * Guard: read(parking).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportVehicles = ({ query }) => callApp('ExportVehicles', query)

/**
 * Guard: read(parking).
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<Vehicle>>}
 */
export const ListVehicles = ({ query }) => callApp('ListVehicles', query)

/**
 * Guard: write(parking).
 * @param {{ id: number, months: number, amountCents: number }} args
 * @returns {Promise<string>}
 */
export const RenewVehicle = ({ id, months, amountCents }) => callApp('RenewVehicle', id, months, amountCents)

/**
 * Guard: write(parking).
 * @param {{ vehicle: Partial<Vehicle> }} args
 * @returns {Promise<null>}
 */
export const SaveVehicle = ({ vehicle }) => callApp('SaveVehicle', vehicle)
