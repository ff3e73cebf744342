// Accounts (records of the users page and its pickers).
export {}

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
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role
 * @property {string} password
 * @property {string} perms
 */

/**
 * @typedef {object} UserOption
 * @property {number} id
 * @property {string} name
 * @property {string} role
 */
