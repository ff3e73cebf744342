// Start-up and sign-out: the two moves of the front end that touch the whole state.
import { Bootstrap, Logout } from './api/user.js'
import { uiState, answerConfirm } from './state.js'

/** Asks the back end for the start-up record; a failure shows the boot error screen. */
export async function boot() {
  uiState.ready = false
  uiState.bootError = ''
  try {
    uiState.bootstrap = await Bootstrap()
  } catch (e) {
    uiState.bootError = e.message
  }
  uiState.ready = true
}

/**
 * After a refusal the database itself caused (a large file's integrity check may find it damaged
 * only after the start): asks again, quietly; a failing start shows the boot error screen with its
 * backup, as at start-up.
 */
export async function recheckStart() {
  try {
    await Bootstrap()
  } catch (e) {
    uiState.bootError = e.message
  }
}

/** Back to the sign-in view at once; the back end is told afterwards and may fail silently. */
export function signOut() {
  answerConfirm(false)
  uiState.user = null
  uiState.page = 'dashboard'
  // The hand-overs between pages belong to the user who set them.
  uiState.feeTab = 'ledger'
  uiState.workorderStatus = ''
  return Logout().catch(() => {})
}
