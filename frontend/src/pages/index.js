// The page registry: one entry per page, in the sidebar's order. The sidebar, its groups and
// the page shown are all read from here; which pages a user may open and write comes from
// the back end at sign-in (uiState.user.pages, .writes). A page joins with its component and
// one entry here (and its row in the back end's role tables).
import { defineAsyncComponent } from 'vue'

/**
 * @typedef {object} PageEntry
 * @property {string} key    the page key the back end's role tables use
 * @property {string} title  the sidebar's label
 * @property {string} icon   an icon name of components/icons.js
 * @property {string} group  the sidebar group it sits in
 * @property {() => Promise<any>} load  its component, loaded when first shown
 */

/** @type {PageEntry[]} */
export const pages = [
  { key: 'dashboard', title: '首页看板', icon: 'dashboard', group: '工作台', load: () => import('./Dashboard.vue') },
  { key: 'houses', title: '房屋业主档案', icon: 'building', group: '日常业务', load: () => import('./Houses.vue') },
  { key: 'fees', title: '物业费收缴', icon: 'wallet', group: '日常业务', load: () => import('./Fees.vue') },
  { key: 'parking', title: '停车管理', icon: 'car', group: '日常业务', load: () => import('./Parking.vue') },
  { key: 'meters', title: '抄表管理', icon: 'gauge', group: '日常业务', load: () => import('./Meters.vue') },
  { key: 'workorder', title: '报修工单', icon: 'wrench', group: '日常业务', load: () => import('./WorkOrders.vue') },
  { key: 'visitor', title: '访客登记', icon: 'users', group: '日常业务', load: () => import('./Visitors.vue') },
  { key: 'ledger', title: '收支台账', icon: 'ledger', group: '经营管理', load: () => import('./Ledger.vue') },
  { key: 'notice', title: '公告通知', icon: 'megaphone', group: '经营管理', load: () => import('./Notices.vue') },
  { key: 'report', title: '统计报表', icon: 'chart', group: '经营管理', load: () => import('./Reports.vue') },
  { key: 'users', title: '账号管理', icon: 'user', group: '系统管理', load: () => import('./Users.vue') },
  { key: 'settings', title: '系统设置', icon: 'settings', group: '系统管理', load: () => import('./Settings.vue') },
  { key: 'logs', title: '操作日志', icon: 'history', group: '系统管理', load: () => import('./Logs.vue') },
]

/**
 * The entries grouped for the sidebar, groups in the order their first page comes.
 * @param {PageEntry[]} entries
 * @returns {{ title: string, items: PageEntry[] }[]}
 */
export function groupPages(entries) {
  /** @type {Map<string, PageEntry[]>} */
  const groups = new Map()
  for (const entry of entries) {
    if (!groups.has(entry.group)) groups.set(entry.group, [])
    groups.get(entry.group)?.push(entry)
  }
  return [...groups].map(([title, items]) => ({ title, items }))
}

const components = new Map(pages.map((p) => [p.key, defineAsyncComponent(p.load)]))

/** The component of a page key; undefined for a key the registry does not know. */
export function pageComponent(key) {
  return components.get(key)
}
