// Saving a payment, generating receivables and recording a dunning contact share one busy
// flag on the fees page: while any of them runs, every button that starts one is disabled.
import { inject, provide, ref } from 'vue'

const key = Symbol('feeBusy')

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
export function provideFeeBusy() {
  const shared = createBusy()
  provide(key, shared)
  return shared
}

/** A dialog uses the page's flag (its own when mounted alone). */
export function useFeeBusy() {
  return inject(key, null) ?? createBusy()
}
