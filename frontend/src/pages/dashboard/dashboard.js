// Plain helpers of the dashboard: the greeting, the overdue pill, the rate colour and the
// shortcuts into other pages.
import { canView, goPage, uiState } from '../../state.js'

/** The greeting of a local hour (0-23). */
export function greeting(hour) {
  if (hour < 6) return '夜深了'
  if (hour < 12) return '早上好'
  if (hour < 14) return '中午好'
  if (hour < 18) return '下午好'
  return '晚上好'
}

/** The overdue pill of an arrears line: red above 90 days, amber above 0, else neutral. */
export function overduePill(days) {
  if (days > 90) return { cls: 'hot', text: `逾期 ${days} 天` }
  if (days > 0) return { cls: 'warn', text: `逾期 ${days} 天` }
  return { cls: '', text: '未到期' }
}

/** Collection and completion rates: green from 80, else red. */
export function rateClass(rate) {
  return rate >= 80 ? 'text-green' : 'text-red'
}

/** "物业费收缴" and the arrears card's "查看全部": the fees page on its arrears tab. */
export function openArrears() {
  if (!canView('fees')) return
  uiState.feeTab = 'arrears'
  goPage('fees')
}

/** The work-order card's "查看全部": the work-orders page on its "全部" tab. */
export function openWorkOrders() {
  if (!canView('workorder')) return
  uiState.workorderStatus = ''
  goPage('workorder')
}
