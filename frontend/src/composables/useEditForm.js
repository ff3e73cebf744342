// The flow an edit dialog shares with the others: each opening refills the form from a blank
// record and the record being edited and clears the error line; saving runs the page's own
// check first, then the save operation, shows "…已新增" or "…已更新" by whether a stored record
// was edited, and emits saved (the page closes the dialog and reloads). An edit answered
// NotFound emits saved too, with the message as an error toast: the record is gone.
import { reactive, watch } from 'vue'
import { showToast } from '../state.js'
import { useBusy } from './useBusy.js'

/**
 * @template {{ id: number }} F
 * @param {object} o
 * @param {() => boolean} o.show  the dialog's show prop
 * @param {() => Partial<F> | null | undefined} o.record  the record edited; none for a new one
 * @param {() => F} o.blank  a new record's form (called at each opening)
 * @param {(form: F) => void} [o.opened]  after the form is filled: fields that read empty for 0, copies
 * @param {(form: F) => string} [o.check]  the page's own check: a message, or '' to go on
 * @param {(form: F, editing: boolean) => Promise<unknown>} o.submit  the save operation
 * @param {{ created: string, updated: string }} o.toast
 * @param {(event: 'saved') => void} o.emit
 * @param {{ busy: import('vue').Ref<boolean>, error: import('vue').Ref<string>, run: (action: () => Promise<unknown>) => Promise<boolean> }} [o.action]
 *   the busy flag and error line of the save (useBusy with report 'line'); a shared one for the
 *   dialogs of a page that share one flag
 */
export function useEditForm({
  show,
  record,
  blank,
  opened,
  check,
  submit,
  toast,
  emit,
  action = useBusy({ report: 'line' }),
}) {
  const form = /** @type {F} */ (reactive(blank()))
  const { busy, error, run } = action

  watch(
    show,
    (open) => {
      if (!open) return
      Object.assign(form, blank(), record() ?? {})
      opened?.(form)
      error.value = ''
    },
    { immediate: true },
  )

  async function save() {
    if (busy.value) return
    const problem = check?.(form) ?? ''
    if (problem) {
      error.value = problem
      return
    }
    const editing = form.id > 0
    let gone = false
    const ok = await run(() =>
      submit(form, editing).catch((e) => {
        gone = editing && e.code === 'NotFound'
        throw e
      }),
    )
    if (gone) {
      // The record (or the one it belongs to) was removed meanwhile: the dialog closes with
      // the message as a toast and the page reloads the list, as after a save.
      showToast(error.value, 'error')
      error.value = ''
      emit('saved')
      return
    }
    if (!ok) return
    showToast(editing ? toast.updated : toast.created)
    emit('saved')
  }

  return { form, busy, error, save }
}
