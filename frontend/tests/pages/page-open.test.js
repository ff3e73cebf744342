// A page's first rows never wait for its option lists: with the options left unanswered,
// the list call still goes out at once.
import { afterEach, expect, test } from 'vitest'
import Fees from '../../src/pages/Fees.vue'
import Logs from '../../src/pages/Logs.vue'
import Users from '../../src/pages/Users.vue'
import { mountPage, resetState, users } from '../helpers.js'

// Every operation answers an empty reply at once, except the held ones, which never answer.
function backEnd(held) {
  const calls = []
  const empty = { list: [], total: 0, summary: { receivableCents: 0, receivedCents: 0, arrearsCents: 0, count: 0 } }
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
