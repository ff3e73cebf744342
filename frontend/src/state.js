// The one UI state of the front end, the toast and confirm dialog, and what the signed-in user
// may open and change (the back end's answer at sign-in; it refuses the rest itself).
import { reactive, watch } from 'vue'
import { groupPages, pages } from './pages/index.js'

/** @typedef {import('./api/user.js').SessionUser} SessionUser */
/** @typedef {import('./api/user.js').Bootstrap} Bootstrap */
/** @typedef {import('./types/ui.js').Toast} Toast */
/** @typedef {import('./types/ui.js').ConfirmRequest} ConfirmRequest */

// Short: a done action's word is read at a glance; a refusal stays longer, to be read.
export const TOAST_MS = 1800
export const ERROR_TOAST_MS = 4000
export const ADMIN_ROLE = '管理员'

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

/** Whether the signed-in user may open a page (the back end's list, given at sign-in). */
export function canView(page) {
  return uiState.user?.pages?.includes(page) ?? false
}

/** Whether the signed-in user may change data on a page. */
export function canEdit(page) {
  return uiState.user?.writes?.includes(page) ?? false
}

/** Switches the main region; refused (false) for a page the user may not open. */
export function goPage(page) {
  if (!canView(page)) return false
  uiState.page = page
  return true
}

/** The sidebar groups with only the pages the user may open; empty groups dropped. */
export function visibleNavGroups() {
  return groupPages(pages.filter((p) => canView(p.key)))
}

/** The page to land on when the current one is not open to the user. */
export function landingPage() {
  return pages.find((p) => canView(p.key))?.key ?? 'dashboard'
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
  toastTimer = setTimeout(
    () => {
      toastTimer = null
      uiState.toast = null
    },
    type === 'error' ? ERROR_TOAST_MS : TOAST_MS,
  )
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

/** The version text shown in the shell: the back end's, from the start-up record. */
export function versionText() {
  return uiState.bootstrap?.version ?? ''
}
