// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} Attachment
 * @property {string} path
 * @property {string} name
 * @property {number} size
 */

/**
 * Guard: write(houses|workorder|ledger).
 * @param {{ path: string }} args
 * @returns {Promise<null>}
 */
export const DeleteAttachment = ({ path }) => callApp('DeleteAttachment', path)

/**
 * Guard: read(houses|workorder|ledger).
 * @param {{ path: string }} args
 * @returns {Promise<string>}
 */
export const GetAttachmentDataURL = ({ path }) => callApp('GetAttachmentDataURL', path)

/**
 * Guard: write(houses|workorder|ledger).
 * @returns {Promise<Attachment | null>}
 */
export const UploadAttachment = () => callApp('UploadAttachment')
