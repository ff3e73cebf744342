// The signed-in user, the start-up record and the UI state's own records.
export {}

/**
 * The signed-in user.
 * @typedef {object} SessionUser
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role   one of "管理员", "收费员", "工程维修", "普通员工"
 * @property {string} perms  page keys joined by "," (only for "普通员工")
 */

/**
 * Answer of the first call of the front end.
 * @typedef {object} Bootstrap
 * @property {boolean} hasUsers
 * @property {string} version
 * @property {string} dataDir
 * @property {string} warning  what the start went on despite (no backup folder, a full disk); "" if nothing
 */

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
