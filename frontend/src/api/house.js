// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} House
 * @property {number} id
 * @property {string} buildingNo
 * @property {string} unitNo
 * @property {string} roomNo
 * @property {string} roomText
 * @property {number} area
 * @property {string} propertyType
 * @property {string} status
 * @property {string} handoverDate
 * @property {string} remark
 * @property {string} ownerName
 * @property {string} ownerPhone
 * @property {number} ownerCount
 * @property {string} createdAt
 */

/**
 * @typedef {object} HouseInput
 * @property {number} [id]
 * @property {string} [buildingNo]
 * @property {string} [unitNo]
 * @property {string} [roomNo]
 * @property {number} [area]
 * @property {string} [propertyType]
 * @property {string} [status]
 * @property {string} [handoverDate]
 * @property {string} [remark]
 */

/**
 * @typedef {object} Owner
 * @property {number} id
 * @property {number} houseId
 * @property {string} name
 * @property {string} phone
 * @property {string} idCard
 * @property {string} relation
 * @property {string} moveInDate
 * @property {boolean} resident
 * @property {string} remark
 * @property {string} attachments
 * @property {string} roomText
 * @property {string} buildingNo
 * @property {string} createdAt
 */

/**
 * @typedef {object} OwnerInput
 * @property {number} [id]
 * @property {number} [houseId]
 * @property {string} [name]
 * @property {string} [phone]
 * @property {string} [idCard]
 * @property {string} [relation]
 * @property {string} [moveInDate]
 * @property {boolean} [resident]
 * @property {string} [remark]
 * @property {string} [attachments]
 */

/**
 * @typedef {object} RoomOption
 * @property {number} id
 * @property {string} roomText
 * @property {number} area
 * @property {string} owner
 * @property {string} status
 */

/**
 * Guard: write(houses).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteHouse = ({ id }) => callApp('DeleteHouse', id)

/**
 * Guard: write(houses).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteOwner = ({ id }) => callApp('DeleteOwner', id)

/**
 * Guard: read(houses).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportHouses = ({ query }) => callApp('ExportHouses', query)

/**
 * Guard: read(houses).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportOwners = ({ query }) => callApp('ExportOwners', query)

/**
 * Guard: read(houses).
 * @returns {Promise<string[]>}
 */
export const HouseBuildings = () => callApp('HouseBuildings')

/**
 * Guard: read(houses).
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<House>>}
 */
export const ListHouses = ({ query }) => callApp('ListHouses', query)

/**
 * Guard: read(houses).
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<Owner>>}
 */
export const ListOwners = ({ query }) => callApp('ListOwners', query)

/**
 * Guard: login.
 * @returns {Promise<RoomOption[]>}
 */
export const RoomOptions = () => callApp('RoomOptions')

/**
 * Guard: write(houses).
 * @param {{ input: HouseInput }} args
 * @returns {Promise<null>}
 */
export const SaveHouse = ({ input }) => callApp('SaveHouse', input)

/**
 * Guard: write(houses).
 * @param {{ input: OwnerInput }} args
 * @returns {Promise<null>}
 */
export const SaveOwner = ({ input }) => callApp('SaveOwner', input)
