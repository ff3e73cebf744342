// Shared test set-up: a clean UI state and a fake back end on window.hollenby.
import { uiState, answerConfirm } from '../src/state.js'

export function resetState() {
  answerConfirm(false)
  Object.assign(uiState, {
    ready: false,
    bootError: '',
    bootstrap: null,
    user: null,
    page: 'dashboard',
    toast: null,
    confirm: null,
    feeTab: 'ledger',
    workorderStatus: '',
  })
}

export const users = {
  admin: { id: 1, username: 'admin', name: '王经理', role: '管理员', perms: '' },
  cashier: { id: 2, username: 'cashier', name: '赵收银', role: '收费员', perms: '' },
  engineer: { id: 3, username: 'engineer', name: '李师傅', role: '工程维修', perms: '' },
  staff: { id: 4, username: 'staff', name: '陈晓', role: '普通员工', perms: 'houses, fees' },
  newcomer: { id: 5, username: 'newcomer', name: '孙新人', role: '普通员工', perms: '' },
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
