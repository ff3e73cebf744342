// The lists of the fees page: the paged ledger with its totals over the whole filtered set,
// the arrears list a page of houses at a time with its figures over the whole list and the houses the user unfolded, the payment list with its
// summary, and the past day closes.
import { computed, reactive, ref, toRefs } from 'vue'
import { ListArrearsPage } from '../../api/arrears.js'
import { ListFeeRecords } from '../../api/fee.js'
import { GetDayClose, ListDayCloses, ListPayments } from '../../api/payment.js'
import { useList } from '../../composables/useList.js'
import { showToast } from '../../state.js'
import { todayText } from '../../format.js'

/** @typedef {import('../../api/records.js').FeeRecord} FeeRecord */
/** @typedef {import('../../api/fee.js').FeeSummary} FeeSummary */
/** @typedef {import('../../api/arrears.js').ArrearRow} ArrearRow */

/** @returns {FeeSummary} */
const blankSummary = () => ({ receivableCents: 0, receivedCents: 0, arrearsCents: 0, count: 0 })

export function useLedger() {
  const summary = ref(blankSummary())
  /** @type {import('../../types/list.js').ListState<FeeRecord>} */
  const list = useList(
    (q) => ListFeeRecords({ query: q }),
    { itemId: 0, keyword: '', building: '', status: '', from: '', to: '' },
    // The totals arrive with the rows, so they always belong to the rows shown.
    { onAnswer: (answer) => (summary.value = { ...blankSummary(), ...answer?.summary }) },
  )
  return reactive({ ...toRefs(list), summary })
}

export function useArrears() {
  const summary = ref({ households: 0, arrearsCents: 0, heavy: 0 })
  // One page of houses at a time; the figures come with it and cover the whole list.
  /** @type {import('../../types/list.js').ListState<ArrearRow>} */
  const list = useList(
    (q) => ListArrearsPage({ query: q }),
    { keyword: '', building: '' },
    {
      onAnswer: (answer) => (summary.value = { households: 0, arrearsCents: 0, heavy: 0, ...answer?.summary }),
    },
  )
  // Unfolded houses survive reloads while the page lives.
  const expanded = reactive(new Set())

  /** @param {number} houseId */
  function toggle(houseId) {
    if (expanded.has(houseId)) expanded.delete(houseId)
    else expanded.add(houseId)
  }

  const figures = computed(() => ({
    count: summary.value.households,
    totalCents: summary.value.arrearsCents,
    heavy: summary.value.heavy,
  }))

  return reactive({ ...toRefs(list), expanded, figures, toggle })
}

/** @typedef {import('../../api/payment.js').Payment} Payment */
/** @typedef {import('../../api/payment.js').PaymentSummary} PaymentSummary */
/** @typedef {import('../../api/payment.js').DayCloseRecord} DayCloseRecord */

/** @returns {PaymentSummary} */
const blankPaymentSummary = () => ({ count: 0, amountCents: 0, methods: [], voidedCount: 0, voidedCents: 0 })

/** "收款流水": the paged payment list with its summary over the whole filtered set. */
export function usePayments() {
  const summary = ref(blankPaymentSummary())
  /** @type {import('../../types/list.js').ListState<Payment>} */
  const list = useList(
    (q) => ListPayments({ query: q }),
    { keyword: '', building: '', cashier: '', method: '', from: '', to: '', status: '' },
    { onAnswer: (answer) => (summary.value = { ...blankPaymentSummary(), ...answer?.summary }) },
  )
  return reactive({ ...toRefs(list), summary })
}

/** Past day closes, newest first; `cashier` narrows them to one cashier ('' for all). */
export function useDayCloses() {
  /** @type {import('../../types/list.js').ListState<DayCloseRecord>} */
  const list = useList((q) => ListDayCloses({ query: q }), { cashier: '', from: '', to: '' })
  return list
}

/**
 * "日结": one cashier's day ('' for the signed-in user) as GetDayClose answers it, reloaded
 * whenever its date or cashier is chosen or a payment of the page changes.
 */
export function useDayClose(now = new Date()) {
  const state = reactive({
    query: { date: todayText(now), cashier: '' },
    /** @type {import('../../api/payment.js').DayClose | null} */
    day: null,
    loading: false,
    loaded: false,
    reload,
    /** Back to today and the signed-in user. */
    reset() {
      state.query = { date: todayText(), cashier: '' }
      return reload()
    },
  })
  let latest = 0

  async function reload() {
    const ticket = ++latest
    state.loading = true
    try {
      const day = await GetDayClose({ query: { ...state.query } })
      if (ticket !== latest) return
      state.day = day
      state.loaded = true
    } catch (e) {
      if (ticket === latest) showToast(e.message, 'error')
    } finally {
      if (ticket === latest) state.loading = false
    }
  }

  return state
}
