// A stand-in back end for looking at the front end in a plain browser (dev server only,
// `?mock`). Never part of the production build.
//   ?mock             accounts exist; sign in as admin / cashier / engineer / staff / nobody,
//                     password 123456
//   &users=0          empty database: first administrator form
//   &boot=fail        Bootstrap fails (once with &boot=once)
//   &delay=800        every call answers after that many milliseconds

// Each with the pages it may open and write, as the back end's sign-in answer carries them.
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
const ADMIN_WRITES = ['houses', 'fees', 'parking', 'workorder', 'visitor', 'ledger', 'notice', 'users', 'settings']
const accounts = {
  admin: { id: 1, name: '王经理', role: '管理员', perms: '', pages: ALL_PAGES, writes: ADMIN_WRITES },
  cashier: {
    id: 2,
    name: '赵收银',
    role: '收费员',
    perms: '',
    pages: ['dashboard', 'houses', 'fees', 'parking', 'workorder', 'visitor', 'notice', 'report'],
    writes: ['houses', 'fees', 'parking', 'workorder', 'visitor'],
  },
  engineer: {
    id: 3,
    name: '李师傅',
    role: '工程维修',
    perms: '',
    pages: ['dashboard', 'houses', 'workorder', 'visitor', 'notice', 'report'],
    writes: ['workorder'],
  },
  staff: { id: 4, name: '陈晓', role: '普通员工', perms: 'houses, fees', pages: ['houses', 'fees'], writes: [] },
  nobody: { id: 5, name: '孙新人', role: '普通员工', perms: '', pages: [], writes: [] },
}

export function installMockApp(params) {
  let hasUsers = params.get('users') !== '0'
  let bootFailures = params.get('boot') === 'fail' ? Infinity : params.get('boot') === 'once' ? 1 : 0
  const delay = Number(params.get('delay') || 120)
  let password = '123456'
  let session = null

  const answer =
    (fn) =>
    (...args) =>
      new Promise((resolve, reject) => {
        setTimeout(() => {
          try {
            resolve(fn(...args))
          } catch (e) {
            reject(e)
          }
        }, delay)
      })

  const App = {
    Bootstrap: answer(() => {
      if (bootFailures > 0) {
        bootFailures--
        throw new Error('本地数据库初始化失败：无法打开数据库：unable to open database file')
      }
      return { hasUsers, version: 'V1.0.0', dataDir: '/home/office/.config/Hollenby' }
    }),
    CreateFirstAdmin: answer((username, name, pw) => {
      if (hasUsers) throw new Error('系统已存在账号，请直接登录')
      if (!/^[A-Za-z0-9_]{3,20}$/.test(username)) throw new Error('登录账号需为 3 至 20 位字母、数字或下划线')
      hasUsers = true
      password = pw
      session = { id: 1, username, name, role: '管理员', perms: '', pages: ALL_PAGES, writes: ADMIN_WRITES }
      return session
    }),
    Login: answer((username, pw) => {
      const account = accounts[username.toLowerCase()]
      if (!account || pw !== password) throw new Error('账号或密码不正确')
      session = { ...account, username }
      return session
    }),
    Logout: answer(() => {
      session = null
    }),
    GetSession: answer(() => session),
    ChangePassword: answer((oldPw, newPw) => {
      if (!session) throw new Error('登录状态已失效，请重新登录')
      if (oldPw !== password) throw new Error('原密码不正确')
      if (oldPw === newPw) throw new Error('新密码不能与原密码相同')
      password = newPw
    }),
  }

  // Operations this mock does not know answer with a clear refusal rather than "missing binding".
  const unknown = (name) =>
    answer(() => {
      throw new Error(`模拟后端未提供 ${name}`)
    })
  window.hollenby = {
    App: new Proxy(App, {
      get: (target, name) => (typeof name !== 'string' || name in target ? target[name] : unknown(name)),
    }),
  }
}
