// A confirmed action on a row.
import { askConfirm, showToast } from '../state.js'

/**
 * A confirmed action on a row (a deletion unless told otherwise): asks `question` under
 * `title`, then runs `run`; its refusal shows as an error toast, success as the toast `done`.
 * Resolves true once it ran, so the page reloads; also when the row was already gone
 * (NotFound: removed meanwhile elsewhere), so the list stops showing it.
 * @param {{ question: string, title: string, danger?: boolean, confirmText?: string,
 *   run: () => Promise<unknown>, done: string }} o
 */
export async function runConfirmed({ question, title, danger = true, confirmText = '删除', run, done }) {
  if (!(await askConfirm(question, title, danger, confirmText))) return false
  try {
    await run()
  } catch (e) {
    showToast(e.message, 'error')
    return e.code === 'NotFound'
  }
  showToast(done)
  return true
}
