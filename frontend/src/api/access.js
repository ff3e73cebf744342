// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * Guard: admin.
 * @returns {Promise<Record<string, string>>}
 */
export const RolePages = () => callApp('RolePages')
