// The only way to the back end: the `App` binding that the window shell (or the serve
// mode's injected script) puts on window.hollenby before the page's scripts run.

export const BRIDGE_MISSING = '客户端接口未就绪，请通过筑邻桌面客户端运行'
export const CALL_FAILED = '操作失败'

/**
 * The user-facing text of a rejected call.
 * @param {unknown} reason
 * @returns {string}
 */
export function errorText(reason) {
  let text = ''
  const message =
    reason && typeof reason === 'object' ? /** @type {{ message?: unknown }} */ (reason).message : undefined
  if (typeof message === 'string' && message) {
    text = message
  } else if (typeof reason === 'string') {
    text = reason
  } else if (reason != null) {
    const s = String(reason)
    // A plain object says nothing useful to the user.
    text = s === '[object Object]' ? '' : s
  }
  text = text.replace(/^Error:\s*/, '')
  return text || CALL_FAILED
}

/**
 * What kind of failure a refused call was, as the back end names it (core::ErrorCode).
 * @typedef {'Invalid' | 'NotFound' | 'Conflict' | 'Reference' | 'Internal'} ErrorCode
 */

/**
 * A rejected call: its message is the text to show; `code` is the back end's, undefined when
 * the call never reached it (no binding, a transport failure).
 * @typedef {Error & { code?: ErrorCode }} CallError
 */

const CODES = new Set(['Invalid', 'NotFound', 'Conflict', 'Reference', 'Internal'])

/**
 * The back end's code of a rejection, when it carries one.
 * @param {unknown} reason
 * @returns {ErrorCode | undefined}
 */
function codeOf(reason) {
  const code = reason && typeof reason === 'object' ? /** @type {{ code?: unknown }} */ (reason).code : undefined
  return typeof code === 'string' && CODES.has(code) ? /** @type {ErrorCode} */ (code) : undefined
}

/**
 * Calls one bound operation with positional JSON arguments. The pages call the generated
 * modules of api/, which name each argument; this is their transport.
 * The binding is looked up at call time: the shell may inject it after this module loads.
 * @param {string} name
 * @param {...unknown} args
 * @returns {Promise<any>} rejects with a CallError
 */
export async function callApp(name, ...args) {
  const app = globalThis.window?.hollenby?.App
  const op = app?.[name]
  if (typeof op !== 'function') throw new Error(BRIDGE_MISSING)
  try {
    return await op.apply(app, args)
  } catch (reason) {
    throw Object.assign(new Error(errorText(reason), { cause: reason }), { code: codeOf(reason) })
  }
}
