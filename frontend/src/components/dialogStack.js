// The dialogs on screen, last opened on top: only the top one answers Escape.
import { reactive } from 'vue'

const open = reactive(/** @type {symbol[]} */ ([]))

/** @param {symbol} id */
export function openDialog(id) {
  if (!open.includes(id)) open.push(id)
}

/** @param {symbol} id */
export function closeDialog(id) {
  const at = open.indexOf(id)
  if (at >= 0) open.splice(at, 1)
}

export const topDialog = () => open[open.length - 1] ?? null
