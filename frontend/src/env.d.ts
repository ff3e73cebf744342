// Globals the sources use that no library declares.
interface Window {
  /** The window shell's (or serve mode's) binding: window.hollenby.App.<Op>(...args). */
  hollenby?: { App?: Record<string, (...args: unknown[]) => Promise<unknown>> }
  /** Development only (`?mock`): the UI state module for the screenshot script. */
  __hollenbyDev?: unknown
}
