// A thumbnail cache: attachment path -> image data address. Images load one after another,
// so a large set never floods the bridge; a failure leaves the thumbnail empty, silently.
import { reactive } from 'vue'
import { GetAttachmentDataURL } from '../api/attachment.js'
import { isImagePath } from '../format.js'

export function useThumbs() {
  /** @type {Record<string, string>} */
  const thumbs = reactive({})

  async function loadOne(path) {
    if (!isImagePath(path) || Object.hasOwn(thumbs, path)) return
    try {
      thumbs[path] = await GetAttachmentDataURL({ path })
    } catch {
      // an empty thumbnail says enough
    }
  }

  /** @param {string[]} paths */
  async function loadAll(paths) {
    for (const path of paths) await loadOne(path)
  }

  return { thumbs, loadOne, loadAll }
}
