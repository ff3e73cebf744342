// One busy flag shared by the dialogs of a page: while any of their actions runs, every
// button that starts one is disabled.
import { inject, provide, ref } from 'vue'

const key = Symbol('sharedBusy')

function createBusy() {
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
