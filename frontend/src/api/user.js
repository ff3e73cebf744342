// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */
/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} Bootstrap
 * @property {boolean} hasUsers
 * @property {string} version
 * @property {string} dataDir
 * @property {string} warning
 */

/**
 * @typedef {object} SessionUser
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role
 * @property {string} perms
 * @property {string[]} pages
 * @property {string[]} writes
 */

/**
 * @typedef {object} User
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role
 * @property {string} status
 * @property {string} perms
 * @property {string} lastLogin
 * @property {string} createdAt
 */

/**
 * @typedef {object} UserInput
 * @property {number} [id]
 * @property {string} [username]
 * @property {string} [name]
 * @property {string} [role]
 * @property {string} [password]
 * @property {string} [perms]
 */

/**
 * @typedef {object} UserOption
 * @property {number} id
 * @property {string} name
 * @property {string} role
 */

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<Bootstrap>}
 */
export const Bootstrap = () => callApp('Bootstrap')

/**
 * Guard: login.
 * @param {{ oldPassword: string, newPassword: string }} args
 * @returns {Promise<null>}
 */
export const ChangePassword = ({ oldPassword, newPassword }) => callApp('ChangePassword', oldPassword, newPassword)

/**
 * Guard: none (also before sign-in).
 * @param {{ username: string, name: string, password: string }} args
 * @returns {Promise<SessionUser>}
 */
export const CreateFirstAdmin = ({ username, name, password }) => callApp('CreateFirstAdmin', username, name, password)

/**
 * Guard: admin.
 * @param {{ input: UserInput }} args
 * @returns {Promise<null>}
 */
export const CreateUser = ({ input }) => callApp('CreateUser', input)

/**
 * Guard: login.
 * @returns {Promise<UserOption[]>}
 */
export const EngineerOptions = () => callApp('EngineerOptions')

/**
 * Guard: admin.
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportUsers = ({ query }) => callApp('ExportUsers', query)

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<SessionUser | null>}
 */
export const GetSession = () => callApp('GetSession')

/**
 * Guard: admin.
 * @param {{ query: Query }} args
 * @returns {Promise<ListResult<User>>}
 */
export const ListUsers = ({ query }) => callApp('ListUsers', query)

/**
 * Guard: none (also before sign-in).
 * @param {{ username: string, password: string }} args
 * @returns {Promise<SessionUser>}
 */
export const Login = ({ username, password }) => callApp('Login', username, password)

/**
 * Guard: none (also before sign-in).
 * @returns {Promise<null>}
 */
export const Logout = () => callApp('Logout')

/**
 * Guard: admin.
 * @param {{ id: number, password: string }} args
 * @returns {Promise<null>}
 */
export const ResetPassword = ({ id, password }) => callApp('ResetPassword', id, password)

/**
 * Guard: admin.
 * @param {{ id: number, status: string }} args
 * @returns {Promise<null>}
 */
export const SetUserStatus = ({ id, status }) => callApp('SetUserStatus', id, status)

/**
 * Guard: admin.
 * @param {{ input: UserInput }} args
 * @returns {Promise<null>}
 */
export const UpdateUser = ({ input }) => callApp('UpdateUser', input)
