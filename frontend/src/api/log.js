// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Log
 * @property {number} id
 * @property {string} logTime
 * @property {string} username
 * @property {string} role
 * @property {string} action
 * @property {string} target
 * @property {string} result
 * @property {string} remark
 */

/**
 * @typedef {object} LogFilterOptions
 * @property {string[]} actions
 * @property {string[]} users
 */

/**
 * Guard: admin.
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportLogs = ({ query }) => callApp('ExportLogs', query)

/**
 * Guard: admin.
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<Log>>}
 */
export const ListLogs = ({ query }) => callApp('ListLogs', query)

/**
 * Guard: admin.
 * @returns {Promise<LogFilterOptions>}
 */
export const LogFilterOptions = () => callApp('LogFilterOptions')
