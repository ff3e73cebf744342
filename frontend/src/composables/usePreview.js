// The full-size preview of one attachment: its data is read first, so a failure shows as a
// toast and the preview stays closed.
import { reactive } from 'vue'
import { GetAttachmentDataURL } from '../api/attachment.js'
import { showToast } from '../state.js'

export function usePreview() {
  const preview = reactive({ show: false, path: '', url: '' })

  /** @param {string} path */
  async function openPreview(path) {
    try {
      preview.url = await GetAttachmentDataURL({ path })
    } catch (e) {
      showToast(e.message, 'error')
      return
    }
    preview.path = path
    preview.show = true
  }

  return { preview, openPreview }
}
