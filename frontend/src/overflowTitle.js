// Table cells cut long texts with an ellipsis; pointing at one shows the whole text as a
// tooltip. One listener for the whole document, so every table gets it without markup.
const SCOPE = '.table td, .table th, .ellipsis'
const MARK = 'autoTitle'

/**
 * Gives the cut elements from `target` up to its cell the whole text as a title, and takes
 * titles it gave earlier off elements that fit now (rows are reused across pages).
 * Titles set by the page itself are left alone.
 * @param {EventTarget | null} target
 */
export function titleOverflow(target) {
  if (!(target instanceof HTMLElement)) return
  const scope = target.closest(SCOPE)
  if (!scope) return
  for (let el = /** @type {HTMLElement | null} */ (target); el; el = el.parentElement) {
    const own = el.hasAttribute('title') && !el.dataset[MARK]
    if (!own) {
      if (el.scrollWidth > el.clientWidth + 1) {
        el.title = (el.textContent ?? '').trim()
        el.dataset[MARK] = '1'
      } else if (el.dataset[MARK]) {
        el.removeAttribute('title')
        delete el.dataset[MARK]
      }
    }
    if (el === scope) break
  }
}

export function installOverflowTitles(doc = document) {
  doc.addEventListener('mouseover', (event) => titleOverflow(event.target), { passive: true })
}
