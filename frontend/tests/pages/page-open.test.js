// A page's first rows never wait for its option lists: with the options left unanswered,
// the list call still goes out at once.
import { afterEach, expect, test } from 'vitest'
import Fees from '../../src/pages/Fees.vue'
import Logs from '../../src/pages/Logs.vue'
import Users from '../../src/pages/Users.vue'
import Houses from '../../src/pages/Houses.vue'
import Parking from '../../src/pages/Parking.vue'
import Visitors from '../../src/pages/Visitors.vue'
import WorkOrders from '../../src/pages/WorkOrders.vue'
import { mountPage, resetState, users } from '../helpers.js'

// Every operation answers an empty reply at once, except the held ones, which never answer.
function backEnd(held) {
  const calls = []
  // An empty list that is also an empty page, whichever shape the caller reads.
  const empty = Object.assign([], {
    list: [],
    total: 0,
    summary: { receivableCents: 0, receivedCents: 0, arrearsCents: 0, count: 0 },
  })
  window.hollenby = {
    App: new Proxy(
      {},
      {
        get: (_, name) => () => {
          calls.push(String(name))
          return held.includes(String(name)) ? new Promise(() => {}) : Promise.resolve(empty)
        },
      },
    ),
  }
  return calls
}

afterEach(() => {
  delete window.hollenby
  resetState()
})

test.each([
  { page: Logs, held: ['LogFilterOptions'], list: 'ListLogs' },
  { page: Fees, held: ['ListFeeItems', 'RoomOptions', 'GetSettings'], list: 'ListFeeRecords' },
  { page: Users, held: ['RolePages'], list: 'ListUsers' },
])('$list goes out while $held are unanswered', async ({ page, held, list }) => {
  const calls = backEnd(held)
  await mountPage(page, users.admin)
  for (const name of held) expect(calls).toContain(name)
  expect(calls).toContain(list)
})

// The room choices read every house: on a large community they would hold the one database
// connection ahead of the list, so they go out only once the first rows are in.
test.each([
  { page: Houses, list: 'ListHouses' },
  { page: Fees, list: 'ListFeeRecords' },
  { page: Parking, list: 'ListParkings' },
  { page: WorkOrders, list: 'ListWorkOrders' },
  { page: Visitors, list: 'ListVisitors' },
])('RoomOptions waits for $list', async ({ page, list }) => {
  let calls = backEnd([list])
  await mountPage(page, users.admin)
  expect(calls).toContain(list)
  expect(calls).not.toContain('RoomOptions')
  delete window.hollenby
  resetState()
  calls = backEnd([])
  await mountPage(page, users.admin)
  expect(calls).toContain('RoomOptions')
})
