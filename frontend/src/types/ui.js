// The UI state's own records (state.js): the toast and the confirm dialog on screen.
export {}

/**
 * The toast on screen.
 * @typedef {object} Toast
 * @property {string} message
 * @property {'success'|'error'|'info'} type
 * @property {number} id
 */

/**
 * The open confirm dialog.
 * @typedef {object} ConfirmRequest
 * @property {string} title
 * @property {string} message
 * @property {boolean} danger
 * @property {string} confirmText
 * @property {(answer: boolean) => void} resolve
 */
