// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} ImportFile
 * @property {string} file
 * @property {string} name
 */

/**
 * @typedef {object} ImportProgress
 * @property {string} phase
 * @property {number} done
 * @property {number} total
 */

/**
 * @typedef {object} ImportResult
 * @property {number} rows
 * @property {number} created
 * @property {number} skipped
 * @property {number} errorCount
 * @property {boolean} stored
 * @property {string[]} errors
 * @property {string[]} notes
 */

/**
 * Guard: write(houses|fees).
 * @param {{ kind: string }} args
 * @returns {Promise<ImportFile | null>}
 */
export const ChooseImportFile = ({ kind }) => callApp('ChooseImportFile', kind)

/**
 * Guard: login.
 * @param {{ kind: string, file: string }} args
 * @returns {Promise<string>}
 */
export const ExportImportErrors = ({ kind, file }) => callApp('ExportImportErrors', kind, file)

/**
 * Guard: write(houses|fees).
 * @returns {Promise<ImportProgress>}
 */
export const GetImportProgress = () => callApp('GetImportProgress')

/**
 * Guard: read(houses).
 * @returns {Promise<string>}
 */
export const HouseImportTemplate = () => callApp('HouseImportTemplate')

/**
 * Guard: write(houses).
 * @param {{ file: string, name: string, checkOnly: boolean }} args
 * @returns {Promise<ImportResult>}
 */
export const ImportHouses = ({ file, name, checkOnly }) => callApp('ImportHouses', file, name, checkOnly)

/**
 * Guard: write(fees).
 * @param {{ file: string, name: string, checkOnly: boolean }} args
 * @returns {Promise<ImportResult>}
 */
export const ImportOpeningFees = ({ file, name, checkOnly }) => callApp('ImportOpeningFees', file, name, checkOnly)

/**
 * Guard: write(houses).
 * @param {{ file: string, name: string, checkOnly: boolean }} args
 * @returns {Promise<ImportResult>}
 */
export const ImportOwners = ({ file, name, checkOnly }) => callApp('ImportOwners', file, name, checkOnly)

/**
 * Guard: read(fees).
 * @returns {Promise<string>}
 */
export const OpeningFeeImportTemplate = () => callApp('OpeningFeeImportTemplate')

/**
 * Guard: read(houses).
 * @returns {Promise<string>}
 */
export const OwnerImportTemplate = () => callApp('OwnerImportTemplate')
