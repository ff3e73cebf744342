// A list page's filtered, paged list with its reload.
import { reactive } from 'vue'
import { showToast } from '../state.js'

/** Rows a page of every list shows until the user picks another size in its pager. */
export const DEFAULT_PAGE_SIZE = 20

/**
 * @template T
 * @typedef {import('../types/list.js').ListState<T>} ListState
 */

/**
 * A count to show beside a list (a tab's badge): undefined, so none shows, until the list
 * answered; before that a 0 would read as "none".
 * @param {{ loaded: boolean, total: number }} list
 * @param {number} [count] another figure of the same answer (default: the list's total)
 */
export const countOnceLoaded = (list, count = list.total) => (list.loaded ? count : undefined)

/**
 * A filtered list with its reload: one reactive record, so a page and its tabs read
 * `houses.list`, `houses.total`, `houses.filter.page` without `.value`.
 * Paged lists send {page, size, ...filter} and read {list, total}; an unpaged list
 * (`paged: false`) sends the filter alone and reads an array.
 * @template T
 * @param {(query: any) => Promise<any>} load the list call
 * @param {object} [blank] the filter keys without paging, at their cleared values
 * @param {{ paged?: boolean, onAnswer?: (answer: any) => void }} [options]
 *   onAnswer sees every answer that was put on screen (for totals shown beside the rows)
 * @returns {ListState<T>}
 */
export function useList(load, blank = {}, { paged = true, onAnswer } = {}) {
  const cleared = () => ({ ...(paged ? { page: 1 } : {}), ...structuredClone(blank) })
  /** @type {ListState<T>} */
  const state = reactive({
    filter: { ...(paged ? { page: 1, size: DEFAULT_PAGE_SIZE } : {}), ...structuredClone(blank) },
    list: [],
    total: 0,
    loading: false,
    loaded: false,
    error: '',
    reload,
    query,
    reset,
    change,
  })
  let latest = 0

  const rowsOf = (answer) => (paged ? answer?.list : answer) ?? []
  // A deletion can leave the page past the end; the list steps back to the last one.
  const pastEnd = (answer) => paged && rowsOf(answer).length === 0 && state.filter.page > 1 && (answer?.total ?? 0) > 0

  /** Loads the current page; a failure toasts and keeps the rows. Resolves with the answer. */
  async function reload() {
    const ticket = ++latest
    state.loading = true
    try {
      let answer = await load({ ...state.filter })
      if (ticket === latest && pastEnd(answer)) {
        state.filter.page = Math.ceil(answer.total / state.filter.size)
        answer = await load({ ...state.filter })
      }
      // An older call answering late must not replace a newer one's rows.
      if (ticket !== latest) return undefined
      const rows = rowsOf(answer)
      state.list = rows
      state.total = paged ? (answer?.total ?? 0) : rows.length
      state.loaded = true
      state.error = ''
      onAnswer?.(answer)
      return answer
    } catch (e) {
      if (ticket === latest) {
        state.error = e.message
        showToast(e.message, 'error')
      }
      return undefined
    } finally {
      if (ticket === latest) state.loading = false
    }
  }

  /** "查询": from page 1 with the filters as typed. */
  function query() {
    if (paged) state.filter.page = 1
    return reload()
  }

  /** "重置": cleared filters, page 1, page size kept. */
  function reset() {
    Object.assign(state.filter, cleared())
    return reload()
  }

  /** The pager's change event. */
  function change({ page, size }) {
    state.filter.page = page
    state.filter.size = size
    return reload()
  }

  return state
}
