// An export's outcome on screen.
import { showToast } from '../state.js'

/**
 * Runs an export call; shows where the file went, nothing when the save dialog was cancelled,
 * a failure as an error toast. Resolves false after a failure.
 * @param {() => Promise<string>} call
 */
export async function runExport(call) {
  try {
    const path = await call()
    if (path) showToast(`已导出到 ${path}`)
    return true
  } catch (e) {
    showToast(e.message, 'error')
    return false
  }
}
