// The record of a filtered list as useList keeps it (composables/useList.js).
export {}

/**
 * One list of a page: its filter (with page and size when paged), the rows on screen and
 * the moves of its filter bar and pager. `loaded` stays false until the first answer, so
 * a page can tell "still loading" from "empty"; `error` holds the last load's failure
 * text, '' after an answer.
 * @template T
 * @typedef {object} ListState
 * @property {Record<string, any>} filter
 * @property {T[]} list
 * @property {number} total
 * @property {boolean} loading
 * @property {boolean} loaded
 * @property {string} error
 * @property {() => Promise<any>} reload  the current page again
 * @property {() => Promise<any>} query   "查询": page 1 with the filters as typed
 * @property {() => Promise<any>} reset   "重置": cleared filters, page 1, size kept
 * @property {(to: {page: number, size: number}) => Promise<any>} change  the pager's move
 */
