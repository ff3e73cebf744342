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
 * Calls one bound operation with positional JSON arguments.
 * The binding is looked up at call time: the shell may inject it after this module loads.
 * @param {string} name
 * @param {...unknown} args
 * @returns {Promise<any>} rejects with an Error whose message is the text to show
 */
export async function callApp(name, ...args) {
  const app = globalThis.window?.hollenby?.App
  const op = app?.[name]
  if (typeof op !== 'function') throw new Error(BRIDGE_MISSING)
  try {
    return await op.apply(app, args)
  } catch (reason) {
    throw new Error(errorText(reason), { cause: reason })
  }
}

/**
 * `api.ListHouses(query)` is `callApp("ListHouses", query)`.
 * @type {Record<string, (...args: unknown[]) => Promise<any>>}
 */
export const api = new Proxy(
  {},
  {
    get(_, name) {
      // Not thenable and not a symbol-keyed protocol object, so `await api` stays harmless.
      if (typeof name !== 'string' || name === 'then') return undefined
      return (...args) => callApp(name, ...args)
    },
  },
)
