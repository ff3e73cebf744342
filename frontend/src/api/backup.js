// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} BackupInfo
 * @property {string} name
 * @property {string} time
 * @property {number} size
 * @property {number} houses
 * @property {number} owners
 * @property {number} fees
 * @property {string} problem
 */

/**
 * @typedef {object} RestoreResult
 * @property {BackupInfo} restored
 * @property {string} safetyBackup
 */

/**
 * Guard: admin.
 * @returns {Promise<string>}
 */
export const BackupNow = () => callApp('BackupNow')

/**
 * Guard: admin.
 * @param {{ name: string }} args
 * @returns {Promise<string>}
 */
export const ExportBackup = ({ name }) => callApp('ExportBackup', name)

/**
 * Guard: admin.
 * @returns {Promise<BackupInfo[]>}
 */
export const ListBackups = () => callApp('ListBackups')

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<boolean>}
 */
export const NewSystemOffered = () => callApp('NewSystemOffered')

/**
 * Guard: admin.
 * @param {{ name: string }} args
 * @returns {Promise<RestoreResult>}
 */
export const RestoreBackup = ({ name }) => callApp('RestoreBackup', name)

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<BackupInfo>}
 */
export const RestoreStartupBackup = () => callApp('RestoreStartupBackup')

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<null>}
 */
export const StartNewSystem = () => callApp('StartNewSystem')

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<BackupInfo | null>}
 */
export const StartupBackup = () => callApp('StartupBackup')
