// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Visitor
 * @property {number} id
 * @property {string} name
 * @property {string} phone
 * @property {number} houseId
 * @property {string} hostName
 * @property {string} reason
 * @property {string} visitTime
 * @property {string} leaveTime
 * @property {string} registrar
 * @property {string} roomText
 * @property {string} state
 * @property {string} createdAt
 */

/**
 * Guard: write(visitor).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteVisitor = ({ id }) => callApp('DeleteVisitor', id)

/**
 * Guard: read(visitor).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportVisitors = ({ query }) => callApp('ExportVisitors', query)

/**
 * Guard: read(visitor).
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<Visitor>>}
 */
export const ListVisitors = ({ query }) => callApp('ListVisitors', query)

/**
 * Guard: write(visitor).
 * @param {{ visitor: Partial<Visitor> }} args
 * @returns {Promise<null>}
 */
export const SaveVisitor = ({ visitor }) => callApp('SaveVisitor', visitor)

/**
 * Guard: write(visitor).
 * @param {{ id: number, leaveTime: string }} args
 * @returns {Promise<null>}
 */
export const SetVisitorLeave = ({ id, leaveTime }) => callApp('SetVisitorLeave', id, leaveTime)
