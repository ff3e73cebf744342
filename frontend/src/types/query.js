// The one filter and paging argument of every list call and the plain paged answer.
// Money is always integer cents (keys ending in `Cents`); times are local text stamps
// ("2026-11-06 08:30:15") and dates ("2026-11-06"), in every record of types/.
export {}

/**
 * The one filter and paging argument of every list; absent keys count as empty.
 * @typedef {object} Query
 * @property {number} [page]   1-based
 * @property {number} [size]   0 means no paging (exports)
 * @property {string} [keyword]
 * @property {string} [building]
 * @property {string} [status]
 * @property {string} [from]
 * @property {string} [to]
 * @property {number} [itemId]
 * @property {string} [kind]
 * @property {string} [category]
 * @property {string} [role]
 * @property {string} [action]
 * @property {string} [username]
 * @property {boolean} [onlyArrears]
 */

/**
 * @template T
 * @typedef {object} ListResult
 * @property {T[]} list   the rows of the page
 * @property {number} total rows matching the filters before paging
 */
