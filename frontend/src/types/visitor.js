// The visitor log.
export {}

/**
 * One visit; also the argument of SaveVisitor (roomText, state, createdAt are not stored).
 * @typedef {object} Visitor
 * @property {number} id
 * @property {string} name
 * @property {string} phone
 * @property {number} houseId
 * @property {string} hostName
 * @property {string} reason
 * @property {string} visitTime  "2026-11-06 08:30:00"
 * @property {string} leaveTime  "" while on site
 * @property {string} registrar  who registered the visit; the back end fills it
 * @property {string} [roomText]
 * @property {string} [state]    "在场" or "已离开"
 * @property {string} [createdAt]
 */
