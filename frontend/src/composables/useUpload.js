// The upload button of a dialog's attachment list: one file at a time through the file
// chooser, appended to the dialog's own copy of the paths; a cancelled choice adds nothing and
// a refusal shows as a toast.
import { ref } from 'vue'
import { UploadAttachment } from '../api/attachment.js'
import { showToast } from '../state.js'

/**
 * @param {import('vue').Ref<string[]>} paths
 * @param {(path: string) => void} [added]  after a file is appended (its thumbnail)
 */
export function useUpload(paths, added) {
  const uploading = ref(false)

  async function upload() {
    if (uploading.value) return
    uploading.value = true
    try {
      const attachment = await UploadAttachment()
      if (attachment?.path) {
        paths.value.push(attachment.path)
        added?.(attachment.path)
      }
    } catch (e) {
      showToast(e.message, 'error')
    } finally {
      uploading.value = false
    }
  }

  return { uploading, upload }
}
