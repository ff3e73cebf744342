// Records of the administrator's pages: the operation log and the backups.
export {}

/**
 * @typedef {object} Log
 * @property {number} id
 * @property {string} logTime
 * @property {string} username
 * @property {string} role
 * @property {string} action
 * @property {string} target
 * @property {string} result
 * @property {string} remark
 */

/**
 * @typedef {object} LogFilterOptions
 * @property {string[]} actions
 * @property {string[]} users
 */

/**
 * One backup file, with counts read from the file itself.
 * @typedef {object} BackupInfo
 * @property {string} name     hollenby-20261106-083015.db
 * @property {string} time     2026-11-06 08:30:15
 * @property {number} size     bytes
 * @property {number} houses
 * @property {number} owners
 * @property {number} fees
 * @property {string} problem  empty when the file could be read
 */

/**
 * @typedef {object} RestoreResult
 * @property {BackupInfo} restored
 * @property {string} safetyBackup  the backup of the data as it was before the restore
 */
