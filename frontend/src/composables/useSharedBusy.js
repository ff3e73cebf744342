// One busy flag shared by the dialogs of a page: while any of their actions runs, every
// button that starts one is disabled.
import { inject, provide, ref } from 'vue'
import { provideFormError } from './formError.js'

const key = Symbol('sharedBusy')

/** A busy flag of its own, and `exclusive` to run one action under it. */
export function createBusy() {
  const busy = ref(false)
  /** Runs `action` unless another one is running; resolves its result, or undefined when refused. */
  async function exclusive(action) {
    if (busy.value) return undefined
    busy.value = true
    try {
      return await action()
    } finally {
      busy.value = false
    }
  }
  return { busy, exclusive }
}

/** The page creates the flag for its dialogs. */
export function provideSharedBusy() {
  const shared = createBusy()
  provide(key, shared)
  return shared
}

/** A dialog uses the page's flag (its own when mounted alone). */
export function useSharedBusy() {
  return inject(key, null) ?? createBusy()
}

/**
 * A dialog's `{ busy, error, run }` on one busy flag: `run` resolves true on success; on
 * failure the error text stays in `error`; while the flag is up, `run` does nothing.
 * @param {{ busy: import('vue').Ref<boolean>, exclusive: (action: () => Promise<any>) => Promise<any> }} flag
 */
export function actionOn({ busy, exclusive }) {
  // Cleared by the dialog's Modal on the next edit of the field it names.
  const error = provideFormError(ref(''))

  async function run(action) {
    if (busy.value) return false
    error.value = ''
    const ok = await exclusive(async () => {
      try {
        await action()
        return true
      } catch (e) {
        error.value = e.message
        return false
      }
    })
    return ok === true
  }

  return { busy, error, run }
}

/** useAction on the page's shared flag: while any dialog of the page runs, `run` does nothing. */
export function useSharedAction() {
  return actionOn(useSharedBusy())
}
