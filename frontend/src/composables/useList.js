// The moving parts every list page shares: its filter with paging, the loaded rows, the
// busy flag of a dialog's save, and the export call.
import { reactive, ref } from 'vue'
import { askConfirm, showToast } from '../state.js'
import { actionOn, createBusy } from './useSharedBusy.js'

/**
 * @template T
 * @typedef {import('../types/list.js').ListState<T>} ListState
 */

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
    filter: { ...(paged ? { page: 1, size: 10 } : {}), ...structuredClone(blank) },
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

/**
 * A page's reload rules as data: which lists reload after which action.
 *   const reloadAfter = reloadRules({ houses: () => houses.reload(), ... },
 *                                   { saveHouse: ['houses', 'owners'], ... })
 *   reloadAfter('saveHouse')
 * A rule naming a list that is not among the sources throws at once, not at the first save.
 * @template {string} A
 * @param {Record<string, () => unknown>} sources how each list reloads
 * @param {Record<A, string[]>} rules the lists each action reloads
 * @returns {(action: A) => Promise<unknown[]>}
 */
export function reloadRules(sources, rules) {
  for (const [action, keys] of Object.entries(rules)) {
    for (const key of /** @type {string[]} */ (keys)) {
      if (!Object.hasOwn(sources, key)) throw new Error(`reload rule ${action}: no list ${key}`)
    }
  }
  return (action) => {
    if (!Object.hasOwn(rules, action)) throw new Error(`no reload rule ${action}`)
    return Promise.all(rules[action].map((key) => sources[key]()))
  }
}

/**
 * A save or other change started from a dialog: one busy flag and one error line.
 * `run` resolves true on success; on failure the error text stays in `error` until the
 * next edit of the field it names (the dialog's Modal clears it).
 */
export function useAction() {
  return actionOn(createBusy())
}

/**
 * A confirmed action on a row (a deletion unless told otherwise): asks `question` under
 * `title`, then runs `run`; its refusal shows as an error toast, success as the toast `done`.
 * Resolves true once it ran, so the page reloads; also when the row was already gone
 * (NotFound: removed meanwhile elsewhere), so the list stops showing it.
 * @param {{ question: string, title: string, danger?: boolean, confirmText?: string,
 *   run: () => Promise<unknown>, done: string }} o
 */
export async function runConfirmed({ question, title, danger = true, confirmText = '删除', run, done }) {
  if (!(await askConfirm(question, title, danger, confirmText))) return false
  try {
    await run()
  } catch (e) {
    showToast(e.message, 'error')
    return e.code === 'NotFound'
  }
  showToast(done)
  return true
}

/**
 * Runs an export call; shows where the file went, nothing when the save dialog was cancelled.
 * @param {() => Promise<string>} call
 */
export async function runExport(call) {
  try {
    const path = await call()
    if (path) showToast(`已导出到 ${path}`)
  } catch (e) {
    showToast(e.message, 'error')
  }
}

/**
 * An export button's busy state: while the call runs `exporting` is true (the button is
 * disabled and reads "导出中…") and further clicks are ignored.
 */
export function useExport() {
  const exporting = ref(false)

  /** @param {() => Promise<string>} call */
  async function run(call) {
    if (exporting.value) return
    exporting.value = true
    try {
      await runExport(call)
    } finally {
      exporting.value = false
    }
  }

  return { exporting, run }
}
