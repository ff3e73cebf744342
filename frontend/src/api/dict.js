// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} Dict
 * @property {number} id
 * @property {string} dtype
 * @property {string} value
 * @property {number} sort
 * @property {boolean} enabled
 */

/**
 * @typedef {object} Settings
 * @property {string} communityName
 * @property {string} companyName
 * @property {number} urgeDays
 * @property {string} defaultCycle
 * @property {string} receiptTitle
 * @property {string} receiptPrefix
 */

/**
 * Guard: admin.
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteDict = ({ id }) => callApp('DeleteDict', id)

/**
 * Guard: admin.
 * @param {{ dtype: string }} args
 * @returns {Promise<string>}
 */
export const ExportDicts = ({ dtype }) => callApp('ExportDicts', dtype)

/**
 * Guard: login.
 * @returns {Promise<Settings>}
 */
export const GetSettings = () => callApp('GetSettings')

/**
 * Guard: login.
 * @param {{ dtype: string }} args
 * @returns {Promise<Dict[]>}
 */
export const ListDict = ({ dtype }) => callApp('ListDict', dtype)

/**
 * Guard: admin.
 * @param {{ dict: Partial<Dict> }} args
 * @returns {Promise<null>}
 */
export const SaveDict = ({ dict }) => callApp('SaveDict', dict)

/**
 * Guard: admin.
 * @param {{ settings: Partial<Settings> }} args
 * @returns {Promise<null>}
 */
export const SaveSettings = ({ settings }) => callApp('SaveSettings', settings)
