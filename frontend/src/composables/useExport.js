// The "导出 Excel" button of a page: disabled and reading "导出中…" while its export runs.
import { computed, ref } from 'vue'
import { runExport } from './useList.js'

export const EXPORT_LABEL = '导出 Excel'
export const EXPORTING_LABEL = '导出中…'

/** One export button's state; `run(call)` ignores a second click while the first runs. */
export function useExport() {
  const exporting = ref(false)
  const label = computed(() => (exporting.value ? EXPORTING_LABEL : EXPORT_LABEL))

  /** @param {() => Promise<string>} call the export operation; resolves the saved path */
  async function run(call) {
    if (exporting.value) return
    exporting.value = true
    try {
      await runExport(call)
    } finally {
      exporting.value = false
    }
  }

  return { exporting, label, run }
}
