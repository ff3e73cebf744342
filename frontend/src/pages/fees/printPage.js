// The paper a sheet prints on. While a printable sheet is on screen it puts its own page rule
// in the document (a later @page rule wins over the style sheet's) and marks the document
// so the sheet flows over as many pages as it needs (style.css, "print-flow").
import { onBeforeUnmount, watch } from 'vue'

/**
 * @param {() => boolean} shown  whether the sheet is on screen
 * @param {string} size  a CSS page size: "A5 landscape", "A4 portrait"
 */
export function usePrintPage(shown, size) {
  /** @type {HTMLStyleElement | null} */
  let rule = null

  function attach() {
    if (rule) return
    rule = document.createElement('style')
    rule.dataset.printPage = size
    rule.textContent = `@page { size: ${size}; margin: 0; }`
    document.head.appendChild(rule)
    document.documentElement.classList.add('print-flow')
  }

  function detach() {
    if (!rule) return
    rule.remove()
    rule = null
    document.documentElement.classList.remove('print-flow')
  }

  watch(shown, (open) => (open ? attach() : detach()), { immediate: true })
  onBeforeUnmount(detach)
}
