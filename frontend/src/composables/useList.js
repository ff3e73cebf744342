// The moving parts every list page shares: its filter with paging, the loaded rows, the
// busy flag of a dialog's save, and the export call.
import { reactive, ref } from 'vue'
import { showToast } from '../state.js'

/**
 * A filtered, paged list.
 * @param {(query: object) => Promise<{list?: any[], total?: number}>} load the list call
 * @param {object} blank the filter keys without paging, at their cleared values
 */
export function useList(load, blank = {}) {
  const filter = reactive({ page: 1, size: 10, ...structuredClone(blank) })
  const list = ref([])
  const total = ref(0)
  const loading = ref(false)
  let latest = 0

  /** Loads the current page; a failure toasts and keeps the rows. Resolves with the answer. */
  async function reload() {
    const ticket = ++latest
    loading.value = true
    try {
      const answer = await load({ ...filter })
      // An older call answering late must not replace a newer one's rows.
      if (ticket !== latest) return undefined
      list.value = answer?.list ?? []
      total.value = answer?.total ?? 0
      return answer
    } catch (e) {
      if (ticket === latest) showToast(e.message, 'error')
      return undefined
    } finally {
      if (ticket === latest) loading.value = false
    }
  }

  /** "查询": from page 1 with the filters as typed. */
  function query() {
    filter.page = 1
    return reload()
  }

  /** "重置": cleared filters, page 1, page size kept. */
  function reset() {
    Object.assign(filter, structuredClone(blank), { page: 1 })
    return reload()
  }

  /** The pager's change event. */
  function change({ page, size }) {
    filter.page = page
    filter.size = size
    return reload()
  }

  return { filter, list, total, loading, reload, query, reset, change }
}

/**
 * A save or other change started from a dialog: one busy flag and one error line.
 * `run` resolves true on success; on failure the error text stays in `error`.
 */
export function useAction() {
  const busy = ref(false)
  const error = ref('')

  async function run(action) {
    if (busy.value) return false
    busy.value = true
    error.value = ''
    try {
      await action()
      return true
    } catch (e) {
      error.value = e.message
      return false
    } finally {
      busy.value = false
    }
  }

  return { busy, error, run }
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
