// Shared test set-up: a clean UI state and a fake back end on window.hollenby.
import { flushPromises, mount } from '@vue/test-utils'
import { answerConfirm, initialUiState, uiState } from '../src/state.js'

export function resetState() {
  answerConfirm(false)
  Object.assign(uiState, initialUiState())
}

// The accounts as the back end answers a sign-in: with the pages each may open and write.
const ALL_PAGES = [
  'dashboard',
  'houses',
  'fees',
  'parking',
  'workorder',
  'visitor',
  'ledger',
  'notice',
  'report',
  'users',
  'settings',
  'logs',
]
export const users = {
  admin: {
    id: 1,
    username: 'admin',
    name: '王经理',
    role: '管理员',
    perms: '',
    pages: ALL_PAGES,
    writes: ['houses', 'fees', 'parking', 'workorder', 'visitor', 'ledger', 'notice', 'users', 'settings'],
  },
  cashier: {
    id: 2,
    username: 'cashier',
    name: '赵收银',
    role: '收费员',
    perms: '',
    pages: ['dashboard', 'houses', 'fees', 'parking', 'workorder', 'visitor', 'notice', 'report'],
    writes: ['houses', 'fees', 'parking', 'workorder', 'visitor'],
  },
  engineer: {
    id: 3,
    username: 'engineer',
    name: '李师傅',
    role: '工程维修',
    perms: '',
    pages: ['dashboard', 'houses', 'workorder', 'visitor', 'notice', 'report'],
    writes: ['workorder'],
  },
  staff: {
    id: 4,
    username: 'staff',
    name: '陈晓',
    role: '普通员工',
    perms: 'houses, fees',
    pages: ['houses', 'fees'],
    writes: [],
  },
  newcomer: { id: 5, username: 'newcomer', name: '孙新人', role: '普通员工', perms: '', pages: [], writes: [] },
}

/**
 * Installs a fake App whose operations are the given handlers; every call is recorded.
 * A handler's return value resolves the call; a throw rejects it with that value.
 */
export function fakeApp(handlers) {
  const calls = []
  const App = {}
  for (const [name, handler] of Object.entries(handlers)) {
    App[name] = (...args) => {
      calls.push([name, ...args])
      try {
        return Promise.resolve(handler(...args))
      } catch (e) {
        return Promise.reject(e)
      }
    }
  }
  window.hollenby = { App }
  return calls
}

/**
 * fakeApp over a table of handlers looked up at each call, so a test may swap one answer
 * after mounting (`handlers.ListHouses = () => ...`).
 */
export function fakeAppOver(handlers) {
  return fakeApp(Object.fromEntries(Object.keys(handlers).map((k) => [k, (...a) => handlers[k](...a)])))
}

/** Mounts a page as `user`, its dialogs in place, once its first loads have answered. */
export async function mountPage(Page, user) {
  uiState.user = user
  const w = mount(Page, { global: { stubs: { teleport: true } } })
  await flushPromises()
  return w
}

/** The button of a wrapper whose text is `text`. */
export const button = (w, text) => w.findAll('button').find((b) => b.text() === text)
