// The settings record and the dictionary entries.
export {}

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
 * @typedef {object} Dict
 * @property {number} id
 * @property {string} dtype
 * @property {string} value
 * @property {number} sort
 * @property {boolean} enabled
 */
