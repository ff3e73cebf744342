import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import App from '../src/App.vue'
import { uiState } from '../src/state.js'
import { fakeApp, resetState, users } from './helpers.js'

let wrapper

// The landing page loads its figures once signed in.
const landing = { GetDashboard: () => ({}), GetCollectionTrend: () => [] }

async function start(handlers) {
  const calls = fakeApp({ ...landing, ...handlers })
  wrapper = mount(App, { attachTo: document.body })
  await flushPromises()
  return calls
}

beforeEach(resetState)
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  delete window.hollenby
  vi.useRealTimers()
})

const text = () => document.body.textContent
const field = (name) => wrapper.find(`input[name=${name}]`)
const submit = async () => {
  await wrapper.find('.login-submit').trigger('click')
  await flushPromises()
}
const errorBox = () => wrapper.find('.error-line')
const bootstrap = (hasUsers) => ({ hasUsers, version: 'V1.0.0', dataDir: '/data' })

describe('start-up', () => {
  test('a failing Bootstrap shows its text; "重新加载" retries into the sign-in view', async () => {
    let fail = true
    const calls = await start({
      Bootstrap: () => {
        if (fail) throw new Error('本地数据库初始化失败：无法打开数据库：disk I/O error')
        return bootstrap(true)
      },
    })
    expect(text()).toContain('软件初始化失败')
    // The Chinese sentence first; the system's own words after it, smaller.
    expect(wrapper.find('.boot-error').text()).toBe('本地数据库初始化失败：无法打开数据库')
    expect(wrapper.find('.boot-detail').text()).toBe('disk I/O error')

    fail = false
    await wrapper.find('.boot-box button').trigger('click')
    await flushPromises()
    expect(calls).toEqual([['Bootstrap'], ['Bootstrap']])
    expect(wrapper.find('.login-title').text()).toBe('欢迎登录')
  })

  test('without the desktop binding the boot error names it', async () => {
    wrapper = mount(App, { attachTo: document.body })
    await flushPromises()
    expect(wrapper.find('.boot-error').text()).toBe('客户端接口未就绪，请通过筑邻桌面客户端运行')
  })
})

describe('first administrator', () => {
  const blank = { name: '', username: '', password: '', confirm: '' }

  test.each([
    [{}, '请填写登录账号与密码'],
    [{ username: '  ', password: '123456' }, '请填写登录账号与密码'],
    [{ username: 'admin' }, '请填写登录账号与密码'],
    [{ username: 'admin', password: '123456', confirm: '123456' }, '请填写管理员姓名'],
    [{ name: '  ', username: 'admin', password: '123456', confirm: '123456' }, '请填写管理员姓名'],
    [{ name: '张经理', username: 'admin', password: '12345', confirm: '12345' }, '密码长度需为 6 至 20 位'],
    [
      { name: '张经理', username: 'admin', password: 'a'.repeat(21), confirm: 'a'.repeat(21) },
      '密码长度需为 6 至 20 位',
    ],
    [{ name: '张经理', username: 'admin', password: '123456', confirm: '1234567' }, '两次输入的密码不一致'],
  ])('%j is refused with %s and nothing is sent', async (values, message) => {
    const calls = await start({ Bootstrap: () => bootstrap(false), CreateFirstAdmin: () => users.admin })
    for (const [name, value] of Object.entries({ ...blank, ...values })) await field(name).setValue(value)
    await submit()
    expect(errorBox().text()).toBe(message)
    expect(calls.map((c) => c[0])).toEqual(['Bootstrap'])
  })

  test('creates the account with trimmed names and lands in the shell', async () => {
    const calls = await start({
      Bootstrap: () => bootstrap(false),
      CreateFirstAdmin: (username, name) => ({ ...users.admin, username, name }),
    })
    expect(wrapper.find('.login-title').text()).toBe('创建管理员账号')
    expect(wrapper.findAll('.login-form input')).toHaveLength(4)
    expect(wrapper.find('.login-submit').text()).toBe('创建并进入系统')

    await field('name').setValue(' 张经理 ')
    await field('username').setValue(' admin ')
    await field('password').setValue(' 密码123456')
    await field('confirm').setValue(' 密码123456')
    await field('confirm').trigger('keydown', { key: 'Enter' })
    await flushPromises()

    expect(calls.filter(([name]) => name === 'CreateFirstAdmin')).toEqual([
      ['CreateFirstAdmin', 'admin', '张经理', ' 密码123456'],
    ])
    expect(wrapper.find('.app-shell').exists()).toBe(true)
    expect(uiState.bootstrap.hasUsers).toBe(true)
    expect(uiState.toast.message).toBe('管理员账号创建成功')
  })
})

describe('sign-in', () => {
  test('a refusal the database caused checks the start again: a damaged file shows the boot screen', async () => {
    const damaged =
      '本地数据库初始化失败：数据库文件已损坏，无法使用；可用备份文件恢复，备份保存在备份目录：/data/backup'
    let checked = false
    const calls = await start({
      Bootstrap: () => {
        if (checked) throw Object.assign(new Error(damaged), { code: 'Internal' })
        return bootstrap(true)
      },
      Login: () => {
        checked = true
        throw Object.assign(new Error(damaged), { code: 'Internal' })
      },
      StartupBackup: () => null,
      NewSystemOffered: () => false,
    })
    await field('username').setValue('admin')
    await field('password').setValue('secret1')
    await submit()
    expect(calls.filter((c) => c[0] === 'Bootstrap')).toHaveLength(2)
    expect(text()).toContain('软件初始化失败')
    expect(text()).toContain('数据库文件已损坏')
  })

  test('shows two fields; the back end refusal lands in the error box and the form keeps its values', async () => {
    const calls = await start({
      Bootstrap: () => bootstrap(true),
      Login: (username, password) => {
        if (password !== 'right-pass') throw new Error('账号或密码不正确')
        return { ...users.admin, username }
      },
    })
    expect(wrapper.findAll('.login-form input')).toHaveLength(2)
    expect(wrapper.find('.login-submit').text()).toBe('登 录')

    await submit()
    expect(errorBox().text()).toBe('请填写登录账号与密码')
    await field('username').setValue(' admin ')
    await field('password').setValue('wrong')
    await field('password').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(errorBox().text()).toBe('账号或密码不正确')
    expect(field('username').element.value).toBe(' admin ')
    expect(calls.at(-1)).toEqual(['Login', 'admin', 'wrong'])

    await field('password').setValue('right-pass')
    await submit()
    expect(wrapper.find('.app-shell').exists()).toBe(true)
    expect(uiState.toast.message).toBe('欢迎回来，王经理')
  })

  test('a second submit while the call runs is ignored and the button reads "请稍候…"', async () => {
    let answer
    const calls = await start({
      Bootstrap: () => bootstrap(true),
      Login: () => new Promise((resolve) => (answer = resolve)),
    })
    await field('username').setValue('admin')
    await field('password').setValue('123456')
    await wrapper.find('.login-submit').trigger('click')
    await field('password').trigger('keydown', { key: 'Enter' })
    expect(wrapper.find('.login-submit').text()).toBe('请稍候…')
    expect(wrapper.find('.login-submit').attributes('disabled')).toBeDefined()
    answer(users.admin)
    await flushPromises()
    expect(calls.filter((c) => c[0] === 'Login')).toHaveLength(1)
  })
})

describe('shell', () => {
  async function signedIn(user, extra = {}) {
    const calls = await start({ Bootstrap: () => bootstrap(true), Login: () => user, ...extra })
    await field('username').setValue(user.username)
    await field('password').setValue('123456')
    await submit()
    return calls
  }
  const navLabels = () => wrapper.findAll('.nav-item').map((n) => n.text())

  test('an engineer sees six items; staff with "houses, fees" sees two and lands on houses', async () => {
    await signedIn(users.engineer)
    expect(navLabels()).toEqual(['首页看板', '房屋业主档案', '报修工单', '访客登记', '公告通知', '统计报表'])
    expect(wrapper.find('.user-avatar').text()).toBe('师傅')
    wrapper.unmount()
    resetState()

    await signedIn(users.staff)
    expect(navLabels()).toEqual(['房屋业主档案', '物业费收缴'])
    expect(wrapper.find('.nav-item.active').text()).toBe('房屋业主档案')
    expect(wrapper.findAll('.nav-group-title').map((g) => g.text())).toEqual(['日常业务'])
  })

  test('sign-out returns to the sign-in view at once, whatever Logout answers', async () => {
    const calls = await signedIn(users.cashier, {
      Logout: () => {
        throw new Error('ignored')
      },
    })
    await wrapper.find('.nav-item:nth-of-type(3)').trigger('click')
    expect(uiState.page).not.toBe('dashboard')
    await wrapper.find('[aria-label=退出登录]').trigger('click')
    expect(uiState.user).toBeNull()
    expect(uiState.page).toBe('dashboard')
    await flushPromises()
    expect(calls.at(-1)).toEqual(['Logout'])
    expect(wrapper.find('.login-screen').exists()).toBe(true)
    expect(uiState.toast.message).not.toBe('ignored')
  })

  describe('change password', () => {
    const dialogInput = (placeholder) => document.querySelector(`.modal input[placeholder="${placeholder}"]`)
    async function fill(old, next, confirm) {
      for (const [placeholder, value] of [
        ['请输入原密码', old],
        ['6 至 20 位', next],
        ['请再次输入新密码', confirm],
      ]) {
        const input = dialogInput(placeholder)
        input.value = value
        input.dispatchEvent(new Event('input'))
      }
      document.querySelector('.modal-foot .btn-primary').click()
      await flushPromises()
    }
    const dialogError = () => document.querySelector('.modal .error-line')?.textContent

    test.each([
      ['', 'newpass1', 'newpass1', '请填写原密码和新密码'],
      ['oldpass', '', '', '请填写原密码和新密码'],
      ['oldpass', '12345', '12345', '新密码长度需为 6 至 20 位'],
      ['oldpass', 'x'.repeat(21), 'x'.repeat(21), '新密码长度需为 6 至 20 位'],
      ['oldpass', 'newpass1', 'newpass2', '两次输入的新密码不一致'],
    ])('(%s, %s, %s) is refused with %s', async (old, next, confirm, message) => {
      const calls = await signedIn(users.admin, { ChangePassword: () => undefined })
      await wrapper.find('[aria-label=修改密码]').trigger('click')
      await fill(old, next, confirm)
      expect(dialogError()).toBe(message)
      expect(calls.some((c) => c[0] === 'ChangePassword')).toBe(false)
    })

    test('a refusal stays in the dialog; success toasts and signs out 600 ms later', async () => {
      let refuse = true
      const calls = await signedIn(users.admin, {
        ChangePassword: () => {
          if (refuse) throw new Error('原密码不正确')
        },
        Logout: () => undefined,
      })
      await wrapper.find('[aria-label=修改密码]').trigger('click')
      expect(document.querySelector('.modal-title').textContent).toBe('修改密码')
      await fill('oldpass', 'newpass1', 'newpass1')
      expect(dialogError()).toBe('原密码不正确')

      refuse = false
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
      await fill('oldpass', 'newpass1', 'newpass1')
      expect(calls.at(-1)).toEqual(['ChangePassword', 'oldpass', 'newpass1'])
      expect(uiState.toast.message).toBe('密码修改成功，请重新登录')
      expect(document.querySelector('.modal')).toBeNull()
      vi.advanceTimersByTime(599)
      expect(uiState.user).not.toBeNull()
      vi.advanceTimersByTime(1)
      expect(uiState.user).toBeNull()
      await flushPromises()
      expect(calls.at(-1)).toEqual(['Logout'])
    })

    test('the dialog opens empty each time', async () => {
      await signedIn(users.admin, { ChangePassword: () => undefined })
      await wrapper.find('[aria-label=修改密码]').trigger('click')
      await fill('', 'abc', 'abc')
      document.querySelector('.modal-foot .btn:not(.btn-primary)').click()
      await flushPromises()
      await wrapper.find('[aria-label=修改密码]').trigger('click')
      expect(dialogInput('6 至 20 位').value).toBe('')
      expect(dialogError()).toBeUndefined()
    })
  })
})
