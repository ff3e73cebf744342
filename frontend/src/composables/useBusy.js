// The busy flag of the front end's actions: while an action runs under a flag, the buttons
// bound to it are disabled and further starts are refused, so a double click runs it once.
import { inject, provide, ref } from 'vue'
import { showToast } from '../state.js'
import { provideFormError } from './formError.js'
import { runExport } from './runExport.js'

/**
 * @typedef {object} BusyFlag
 * @property {import('vue').Ref<boolean>} busy  up while an action runs
 * @property {import('vue').Ref<string>} running  the name the running action was started with, '' when none
 */

/** @type {import('vue').InjectionKey<BusyFlag>} */
const SHARED = Symbol('busy')

/** @returns {BusyFlag} */
const newFlag = () => ({ busy: ref(false), running: ref('') })

/**
 * How a failure (and an export's answer) is reported:
 * - 'throw': the failure rejects `run`; `run` resolves the action's result (undefined when refused)
 * - 'line': its text goes to `error`, the dialog's error line (its Modal clears it on the next
 *   edit of the field it names); `run` resolves true on success, false otherwise
 * - 'toast': an error toast; `run` resolves true on success, false otherwise
 * - 'export': the action is an export call: the saved file's path as a toast, nothing when the
 *   save dialog was cancelled, a failure as an error toast (runExport)
 * @typedef {'throw'|'line'|'toast'|'export'} BusyReport
 */

/**
 * One busy flag with its `run`.
 * @param {{ shared?: boolean, report?: BusyReport }} [options]
 *   shared: the flag the page made with provideBusy(), so while any of its dialogs' actions
 *   runs, every button that starts one is disabled (a flag of its own when mounted alone)
 */
export function useBusy({ shared = false, report = 'throw' } = {}) {
  const { busy, running } = (shared && inject(SHARED, null)) || newFlag()
  const error = report === 'line' ? provideFormError(ref('')) : ref('')

  /**
   * Runs `action` unless the flag is up.
   * @param {() => Promise<any>} action
   * @param {string} [name]  kept in `running` while it runs (which button reads "…中")
   * @returns {Promise<any>}
   */
  async function run(action, name = 'run') {
    if (busy.value) return report === 'throw' ? undefined : false
    busy.value = true
    running.value = name
    if (report === 'line') error.value = ''
    try {
      if (report === 'export') return await runExport(action)
      const result = await action()
      return report === 'throw' ? result : true
    } catch (e) {
      if (report === 'throw') throw e
      if (report === 'line') error.value = e.message
      else showToast(e.message, 'error')
      return false
    } finally {
      busy.value = false
      running.value = ''
    }
  }

  return { busy, running, error, run }
}

/** The page makes the flag its dialogs share (useBusy({ shared: true })); returns it with its run. */
export function provideBusy() {
  provide(SHARED, newFlag())
  return useBusy({ shared: true })
}
