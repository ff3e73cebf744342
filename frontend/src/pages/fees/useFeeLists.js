// The two lists of the fees page: the paged ledger with its totals over the whole filtered
// set, and the unpaged arrears list with the houses the user unfolded.
import { computed, reactive, ref, toRefs } from 'vue'
import { api } from '../../bridge.js'
import { useList } from '../../composables/useList.js'
import { arrearsFigures } from './feeForms.js'

/** @typedef {import('../../types/fee.js').FeeRecord} FeeRecord */
/** @typedef {import('../../types/fee.js').FeeSummary} FeeSummary */
/** @typedef {import('../../types/fee.js').ArrearRow} ArrearRow */

/** @returns {FeeSummary} */
const blankSummary = () => ({ receivableCents: 0, receivedCents: 0, arrearsCents: 0, count: 0 })

export function useLedger() {
  const summary = ref(blankSummary())
  /** @type {import('../../types/list.js').ListState<FeeRecord>} */
  const list = useList(
    (q) => api.ListFeeRecords(q),
    { itemId: 0, keyword: '', building: '', status: '', from: '', to: '' },
    // The totals arrive with the rows, so they always belong to the rows shown.
    { onAnswer: (answer) => (summary.value = { ...blankSummary(), ...answer?.summary }) },
  )
  return reactive({ ...toRefs(list), summary })
}

export function useArrears() {
  /** @type {import('../../types/list.js').ListState<ArrearRow>} */
  const list = useList((q) => api.ListArrears(q), { keyword: '', building: '' }, { paged: false })
  // Unfolded houses survive reloads while the page lives.
  const expanded = reactive(new Set())

  /** @param {number} houseId */
  function toggle(houseId) {
    if (expanded.has(houseId)) expanded.delete(houseId)
    else expanded.add(houseId)
  }

  const figures = computed(() => arrearsFigures(list.list))

  return reactive({ ...toRefs(list), expanded, figures, toggle })
}
