// The upload button of a dialog's attachment list: one file at a time through the file
// chooser, appended to the dialog's own copy of the paths; a cancelled choice adds nothing and
// a refusal shows as a toast.
import { UploadAttachment } from '../api/attachment.js'
import { useBusy } from './useBusy.js'

/**
 * @param {import('vue').Ref<string[]>} paths
 * @param {(path: string) => void} [added]  after a file is appended (its thumbnail)
 */
export function useUpload(paths, added) {
  const { busy: uploading, run } = useBusy({ report: 'toast' })

  function upload() {
    return run(async () => {
      const attachment = await UploadAttachment()
      if (attachment?.path) {
        paths.value.push(attachment.path)
        added?.(attachment.path)
      }
    })
  }

  return { uploading, upload }
}
