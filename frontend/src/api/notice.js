// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Notice
 * @property {number} id
 * @property {string} title
 * @property {string} content
 * @property {string} ntype
 * @property {string} startDate
 * @property {string} endDate
 * @property {string} publisher
 * @property {string} publishedAt
 * @property {string} status
 * @property {string} createdAt
 */

/**
 * Guard: write(notice).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteNotice = ({ id }) => callApp('DeleteNotice', id)

/**
 * Guard: read(notice).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportNotices = ({ query }) => callApp('ExportNotices', query)

/**
 * Guard: read(notice).
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<Notice>>}
 */
export const ListNotices = ({ query }) => callApp('ListNotices', query)

/**
 * Guard: write(notice).
 * @param {{ notice: Partial<Notice> }} args
 * @returns {Promise<null>}
 */
export const SaveNotice = ({ notice }) => callApp('SaveNotice', notice)
