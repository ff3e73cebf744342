// The building choices of every filter and form on screen, from one HouseBuildings call.
// Roles without read access to houses still use pages with a building filter, so a refused
// or failed call leaves the choice empty without a message.
import { ref } from 'vue'
import { HouseBuildings } from '../api/house.js'

/** @type {import('vue').Ref<string[]>} */
export const buildings = ref([])
let pending = null
let latest = 0

/**
 * Loads the buildings; choices mounted together share the call in flight.
 * @param {boolean} [fresh] start a new call even while one runs (after a house change)
 * @returns {Promise<void>}
 */
export function loadBuildings(fresh = false) {
  if (pending && !fresh) return pending
  const ticket = ++latest
  const call = HouseBuildings()
    .then(
      (list) => {
        if (ticket === latest) buildings.value = Array.isArray(list) ? list : []
      },
      () => {
        if (ticket === latest) buildings.value = []
      },
    )
    .finally(() => {
      if (pending === call) pending = null
    })
  pending = call
  return pending
}

/** Reloads the choices after a change of houses. */
export const reloadBuildings = () => loadBuildings(true)
