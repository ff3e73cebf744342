// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Parking
 * @property {number} id
 * @property {string} code
 * @property {string} ptype
 * @property {string} area
 * @property {number} houseId
 * @property {number} rentCents
 * @property {string} status
 * @property {string} remark
 * @property {string} roomText
 * @property {number} vehicleCount
 */

/**
 * Guard: write(parking).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteParking = ({ id }) => callApp('DeleteParking', id)

/**
 * Guard: read(parking).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportParkings = ({ query }) => callApp('ExportParkings', query)

/**
 * Guard: read(parking).
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<Parking>>}
 */
export const ListParkings = ({ query }) => callApp('ListParkings', query)

/**
 * Guard: login.
 * @returns {Promise<Parking[]>}
 */
export const ParkingOptions = () => callApp('ParkingOptions')

/**
 * Guard: write(parking).
 * @param {{ parking: Partial<Parking> }} args
 * @returns {Promise<null>}
 */
export const SaveParking = ({ parking }) => callApp('SaveParking', parking)
