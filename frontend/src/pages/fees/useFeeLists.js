// The two lists of the fees page: the paged ledger with its totals over the whole filtered
// set, and the unpaged arrears list with the houses the user unfolded.
import { computed, reactive, ref } from 'vue'
import { api } from '../../bridge.js'
import { showToast } from '../../state.js'
import { useList } from '../../composables/useList.js'
import { arrearsFigures } from './feeForms.js'

const blankSummary = () => ({ receivableCents: 0, receivedCents: 0, arrearsCents: 0, count: 0 })

export function useLedger() {
  const list = useList((q) => api.ListFeeRecords(q), {
    itemId: 0,
    keyword: '',
    building: '',
    status: '',
    from: '',
    to: '',
  })
  const summary = ref(blankSummary())

  // Every way of loading goes through here so the totals always belong to the rows shown.
  const withSummary = (load) => async (...args) => {
    const answer = await load(...args)
    if (answer) summary.value = { ...blankSummary(), ...answer.summary }
    return answer
  }

  return {
    ...list,
    summary,
    reload: withSummary(list.reload),
    query: withSummary(list.query),
    reset: withSummary(list.reset),
    change: withSummary(list.change),
  }
}

export function useArrears() {
  const filter = reactive({ keyword: '', building: '' })
  const rows = ref([])
  const loaded = ref(false)
  const loading = ref(false)
  // Unfolded houses survive reloads while the page lives.
  const expanded = reactive(new Set())
  let latest = 0

  async function reload() {
    const ticket = ++latest
    loading.value = true
    try {
      const answer = await api.ListArrears({ ...filter })
      if (ticket !== latest) return
      rows.value = answer ?? []
      loaded.value = true
    } catch (e) {
      if (ticket === latest) showToast(e.message, 'error')
    } finally {
      if (ticket === latest) loading.value = false
    }
  }

  function reset() {
    Object.assign(filter, { keyword: '', building: '' })
    return reload()
  }

  function toggle(houseId) {
    if (expanded.has(houseId)) expanded.delete(houseId)
    else expanded.add(houseId)
  }

  const figures = computed(() => arrearsFigures(rows.value))

  return { filter, rows, loaded, loading, expanded, figures, reload, query: reload, reset, toggle }
}
