// Saving a payment, generating receivables and recording a dunning contact share one busy
// flag on the fees page: while any of them runs, every button that starts one is disabled.
export { provideSharedBusy as provideFeeBusy, useSharedBusy as useFeeBusy } from '../../composables/useSharedBusy.js'
