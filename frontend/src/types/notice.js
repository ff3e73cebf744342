// Notices.
export {}

/**
 * One notice; also the argument of SaveNotice (publisher, publishedAt, status, createdAt are
 * set by the back end).
 * @typedef {object} Notice
 * @property {number} id
 * @property {string} title
 * @property {string} content
 * @property {string} ntype
 * @property {string} startDate  "2026-11-06"
 * @property {string} endDate    "" for open-ended
 * @property {string} [publisher]
 * @property {string} [publishedAt]
 * @property {string} [status]   "未生效", "有效" or "已失效"
 * @property {string} [createdAt]
 */
