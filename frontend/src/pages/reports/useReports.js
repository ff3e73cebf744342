// The reports page's state: the filter being edited, the three reports, and the filter they
// were loaded with. The fee table's first column and every export follow the loaded filter,
// so what is exported is what the page shows, whatever has been typed since.
import { reactive, ref } from 'vue'
import {
  ExportFeeReport,
  ExportLedgerReport,
  ExportWorkOrderReport,
  GetFeeReport,
  GetLedgerReport,
  GetWorkOrderReport,
} from '../../api/report.js'
import { monthStartText, todayText } from '../../format.js'
import { showToast } from '../../state.js'
import { useBusy } from '../../composables/useBusy.js'

/**
 * The arguments of the three reports.
 * @typedef {object} ReportFilter
 * @property {string} from
 * @property {string} to
 * @property {string} building
 * @property {string} groupBy  "building" or "item"
 */
/** @typedef {import('../../api/report.js').FeeReport} FeeReport */
/** @typedef {import('../../api/report.js').WorkOrderReport} WorkOrderReport */
/** @typedef {import('../../api/report.js').LedgerReport} LedgerReport */

export const RANGE_REVERSED = '开始日期不能晚于结束日期'

/** @returns {ReportFilter} */
export function defaultFilter(now = new Date()) {
  return { from: monthStartText(now), to: todayText(now), building: '', groupBy: 'building' }
}

const blankTotal = () => ({
  group: '合计',
  households: 0,
  receivableCents: 0,
  receivedCents: 0,
  arrearsCents: 0,
  rate: 0,
})

/** @returns {WorkOrderReport} */
const blankWorkOrders = () => ({
  total: 0,
  pending: 0,
  processing: 0,
  done: 0,
  rejected: 0,
  doneRate: 0,
  avgHours: 0,
  typeRows: [],
  statusRows: [],
})

/** @returns {LedgerReport} */
const blankLedger = () => ({ rows: [], categories: [], incomeCents: 0, expenseCents: 0, balanceCents: 0 })

export function useReports() {
  const filter = reactive(defaultFilter())
  /** The filter of the last successful load; null until one succeeded. */
  const shown = ref(/** @type {ReportFilter|null} */ (null))
  /** @type {{rows: import('../../api/report.js').FeeReportRow[], total: import('../../api/report.js').FeeReportRow}} */
  const fee = reactive({ rows: [], total: blankTotal() })
  const workorder = reactive(blankWorkOrders())
  const ledger = reactive(blankLedger())
  const loading = ref(false)
  const { busy: exporting, run: runExport } = useBusy({ report: 'export' })
  let latest = 0

  /** Loads all three reports with the filter as typed; a refusal or failure keeps the figures. */
  async function load() {
    if (filter.from && filter.to && filter.from > filter.to) {
      showToast(RANGE_REVERSED, 'error')
      return false
    }
    const f = { ...filter }
    const ticket = ++latest
    loading.value = true
    try {
      const [feeAnswer, woAnswer, ledgerAnswer] = await Promise.all([
        GetFeeReport({ from: f.from, to: f.to, building: f.building, groupBy: f.groupBy }),
        GetWorkOrderReport({ from: f.from, to: f.to }),
        GetLedgerReport({ from: f.from, to: f.to }),
      ])
      if (ticket !== latest) return false
      fee.rows = feeAnswer?.rows ?? []
      if (feeAnswer?.total) fee.total = feeAnswer.total
      Object.assign(workorder, blankWorkOrders(), woAnswer ?? {})
      Object.assign(ledger, blankLedger(), ledgerAnswer ?? {})
      shown.value = f
      return true
    } catch (e) {
      if (ticket === latest) showToast(e.message, 'error')
      return false
    } finally {
      if (ticket === latest) loading.value = false
    }
  }

  /** "重置": this month up to today, every building, grouped by building; then loads. */
  function reset() {
    Object.assign(filter, defaultFilter())
    return load()
  }

  /** "导出当前报表": the report of the tab shown, with the filter its figures were loaded with. */
  async function exportTab(tab) {
    const f = shown.value
    if (!f) return
    await runExport(() => {
      if (tab === 'workorder') return ExportWorkOrderReport({ from: f.from, to: f.to })
      if (tab === 'ledger') return ExportLedgerReport({ from: f.from, to: f.to })
      return ExportFeeReport({ from: f.from, to: f.to, building: f.building, groupBy: f.groupBy })
    })
  }

  return { filter, shown, fee, workorder, ledger, loading, exporting, load, reset, exportTab }
}
