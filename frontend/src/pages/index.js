// Page key -> component. A page joins with one import and one entry in `components`.
import Dashboard from './Dashboard.vue'
import Fees from './Fees.vue'
import Houses from './Houses.vue'
import Ledger from './Ledger.vue'
import Logs from './Logs.vue'
import Notices from './Notices.vue'
import Parking from './Parking.vue'
import Reports from './Reports.vue'
import Settings from './Settings.vue'
import Users from './Users.vue'
import Visitors from './Visitors.vue'
import WorkOrders from './WorkOrders.vue'

/** The component name of each page key. */
export const pageComponentNames = {
  dashboard: 'Dashboard',
  houses: 'Houses',
  fees: 'Fees',
  parking: 'Parking',
  workorder: 'WorkOrders',
  visitor: 'Visitors',
  ledger: 'Ledger',
  notice: 'Notices',
  report: 'Reports',
  users: 'Users',
  settings: 'Settings',
  logs: 'Logs',
}

/** The components built so far, by name. */
export const components = {
  Dashboard,
  Fees,
  Houses,
  Ledger,
  Logs,
  Notices,
  Parking,
  Reports,
  Settings,
  Users,
  Visitors,
  WorkOrders,
}

/** The component for a page key; unknown keys and pages not built yet show the dashboard. */
export function pageComponent(key) {
  const name = Object.hasOwn(pageComponentNames, key) ? pageComponentNames[key] : ''
  return Object.hasOwn(components, name) ? components[name] : Dashboard
}
