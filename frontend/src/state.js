// The one UI state of the front end, the toast and confirm dialog, and the page tables.
// The back end holds the same tables and refuses whatever the UI would not offer.
import { reactive, watch } from 'vue'

/** @typedef {import('./api/user.js').SessionUser} SessionUser */
/** @typedef {import('./api/user.js').Bootstrap} Bootstrap */
/** @typedef {import('./types/ui.js').Toast} Toast */
/** @typedef {import('./types/ui.js').ConfirmRequest} ConfirmRequest */

export const TOAST_MS = 2600
export const DEFAULT_VERSION = 'V1.0.0'
export const ADMIN_ROLE = '管理员'
export const STAFF_ROLE = '普通员工'

/** The state at start-up (the unit tests reset to it before each test). */
export function initialUiState() {
  return {
    ready: false,
    bootError: '',
    /** @type {Bootstrap|null} */
    bootstrap: null,
    /** @type {SessionUser|null} */
    user: null,
    page: 'dashboard',
    /** @type {Toast|null} */
    toast: null,
    /** @type {ConfirmRequest|null} */
    confirm: null,
    feeTab: 'ledger',
    workorderStatus: '',
  }
}

export const uiState = reactive(initialUiState())

export const pageKeys = [
  'dashboard',
  'houses',
  'fees',
  'parking',
  'workorder',
  'visitor',
  'ledger',
  'notice',
  'report',
  'users',
  'settings',
  'logs',
]

/** Pages a role may open; "普通员工" takes its pages from the account's perms instead. */
export const rolePageTable = {
  管理员: pageKeys,
  收费员: ['dashboard', 'houses', 'fees', 'parking', 'workorder', 'visitor', 'notice', 'report'],
  工程维修: ['dashboard', 'houses', 'workorder', 'visitor', 'notice', 'report'],
  普通员工: [],
}

/** Pages on which a role may change data. */
export const editablePageTable = {
  管理员: ['houses', 'fees', 'parking', 'workorder', 'visitor', 'ledger', 'notice', 'users', 'settings'],
  收费员: ['houses', 'fees', 'parking', 'workorder', 'visitor'],
  工程维修: ['workorder'],
  普通员工: [],
}

export const navGroups = [
  { title: '工作台', items: [{ key: 'dashboard', label: '首页看板', icon: 'dashboard' }] },
  {
    title: '日常业务',
    items: [
      { key: 'houses', label: '房屋业主档案', icon: 'building' },
      { key: 'fees', label: '物业费收缴', icon: 'wallet' },
      { key: 'parking', label: '停车管理', icon: 'car' },
      { key: 'workorder', label: '报修工单', icon: 'wrench' },
      { key: 'visitor', label: '访客登记', icon: 'users' },
    ],
  },
  {
    title: '经营管理',
    items: [
      { key: 'ledger', label: '收支台账', icon: 'ledger' },
      { key: 'notice', label: '公告通知', icon: 'megaphone' },
      { key: 'report', label: '统计报表', icon: 'chart' },
    ],
  },
  {
    title: '系统管理',
    items: [
      { key: 'users', label: '账号管理', icon: 'user' },
      { key: 'settings', label: '系统设置', icon: 'settings' },
      { key: 'logs', label: '操作日志', icon: 'history' },
    ],
  },
]

const has = (table, role, page) => Object.hasOwn(table, role) && table[role].includes(page)

/** Entries of a perms text, trimmed, as the back end reads them. */
export function permList(perms) {
  return String(perms ?? '')
    .split(',')
    .map((p) => p.trim())
    .filter(Boolean)
}

/** Whether the signed-in user may open a page. */
export function canView(page) {
  const user = uiState.user
  if (!user) return false
  if (user.role === ADMIN_ROLE) return true
  if (user.role === STAFF_ROLE) return permList(user.perms).includes(page)
  return has(rolePageTable, user.role, page)
}

/** Whether the signed-in user may change data on a page. */
export function canEdit(page) {
  const user = uiState.user
  if (!user) return false
  return has(editablePageTable, user.role, page)
}

/** Switches the main region; refused (false) for a page the user may not open. */
export function goPage(page) {
  if (!canView(page)) return false
  uiState.page = page
  return true
}

/** The sidebar groups with only the items the user may open; empty groups dropped. */
export function visibleNavGroups() {
  return navGroups
    .map((g) => ({ ...g, items: g.items.filter((item) => canView(item.key)) }))
    .filter((g) => g.items.length > 0)
}

/** The page to land on when the current one is not open to the user. */
export function landingPage() {
  for (const group of navGroups) {
    for (const item of group.items) if (canView(item.key)) return item.key
  }
  return 'dashboard'
}

// Page after sign-in: synchronous, so the shell never draws a page the user may not see.
watch(
  () => uiState.user,
  (user) => {
    if (user && !canView(uiState.page)) uiState.page = landingPage()
  },
  { flush: 'sync' },
)

let toastTimer = null

/**
 * Shows one toast; a new one replaces the old and gets the full time again.
 * @param {string} message
 * @param {'success'|'error'|'info'} [type]
 */
export function showToast(message, type = 'success') {
  clearTimeout(toastTimer)
  uiState.toast = { message: String(message ?? ''), type, id: Date.now() }
  toastTimer = setTimeout(() => {
    toastTimer = null
    uiState.toast = null
  }, TOAST_MS)
}

/**
 * Opens the confirm dialog; resolves true on the confirm button, false otherwise.
 * @returns {Promise<boolean>}
 */
export function askConfirm(message, title = '操作确认', danger = false, confirmText = '确定') {
  // Only one dialog at a time: a question still open counts as declined.
  answerConfirm(false)
  return new Promise((resolve) => {
    uiState.confirm = { title, message, danger, confirmText, resolve }
  })
}

/** Closes the confirm dialog with the user's answer. */
export function answerConfirm(answer) {
  const open = uiState.confirm
  if (!open) return
  uiState.confirm = null
  open.resolve(answer)
}

/** The version text shown in the shell. */
export function versionText() {
  return uiState.bootstrap?.version || DEFAULT_VERSION
}
