// A page's reload rules: which lists reload after which action.

/**
 * The rules as data:
 *   const reloadAfter = reloadRules({ houses: () => houses.reload(), ... },
 *                                   { saveHouse: ['houses', 'owners'], ... })
 *   reloadAfter('saveHouse')
 * A rule naming a list that is not among the sources throws at once, not at the first save.
 * @template {string} A
 * @param {Record<string, () => unknown>} sources how each list reloads
 * @param {Record<A, string[]>} rules the lists each action reloads
 * @returns {(action: A) => Promise<unknown[]>}
 */
export function reloadRules(sources, rules) {
  for (const [action, keys] of Object.entries(rules)) {
    for (const key of /** @type {string[]} */ (keys)) {
      if (!Object.hasOwn(sources, key)) throw new Error(`reload rule ${action}: no list ${key}`)
    }
  }
  return (action) => {
    if (!Object.hasOwn(rules, action)) throw new Error(`no reload rule ${action}`)
    return Promise.all(rules[action].map((key) => sources[key]()))
  }
}
