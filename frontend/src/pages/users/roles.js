// The four roles as the users page shows them, and the page text of an account.

export const ROLES = ['管理员', '收费员', '工程维修', '普通员工']
export const STAFF = '普通员工'

export const ROLE_DESCRIPTIONS = {
  管理员: '账号管理、分配角色权限、查看全部数据与报表、系统设置、查看全部操作日志。',
  收费员: '业主档案、物业费收费录入、欠费催缴、收费记录查询，可办理停车与访客业务。',
  工程维修: '接收报修工单、填写维修进度、完工归档，可查看房屋档案与公告。',
  普通员工: '仅开放下方勾选的查询权限，不能修改收费、收支等业务数据。',
}

/** Entries of a perms text, trimmed, as the back end reads them. */
function permList(perms) {
  return String(perms ?? '')
    .split(',')
    .map((p) => p.trim())
    .filter(Boolean)
}

const ROLE_COLORS = { 管理员: 'blue', 收费员: 'green', 工程维修: 'amber' }

/** Badge colour of a role; "普通员工" and anything else grey. */
export function roleColor(role) {
  return Object.hasOwn(ROLE_COLORS, role) ? ROLE_COLORS[role] : 'gray'
}

/**
 * Labels of a "普通员工"'s pages in stored order, keys without a label dropped; "" when none
 * is left (the page shows "未分配"). Other roles see every page.
 * @param {import('../../api/user.js').User} user
 * @param {Record<string, string>} pageMap page key -> label
 */
export function pageLabels(user, pageMap) {
  return permList(user.perms)
    .filter((key) => Object.hasOwn(pageMap, key))
    .map((key) => pageMap[key])
    .join('、')
}

/** @returns {import('../../api/user.js').UserInput & { pages: string[] }} */
export function blankAccount() {
  return { id: 0, username: '', name: '', role: '收费员', password: '', perms: '', pages: ['dashboard', 'houses'] }
}

/** @param {import('../../api/user.js').User} row */
export function accountFromRow(row) {
  return {
    id: row.id,
    username: row.username,
    name: row.name,
    role: row.role,
    password: '',
    perms: '',
    pages: String(row.perms ?? '')
      .split(',')
      .filter((p) => p !== ''),
  }
}

/** The first failing rule of the account dialog, or "". */
export function accountError(form) {
  const creating = !(form.id > 0)
  if (creating && !form.username.trim()) return '请填写登录账号'
  if (!form.name.trim()) return '请填写姓名'
  const length = [...form.password].length
  if (creating && (length < 6 || length > 20)) return '初始密码长度需为 6 至 20 位'
  return ''
}

/** @returns {import('../../api/user.js').UserInput} */
export function accountInput(form) {
  const editing = form.id > 0
  return {
    id: form.id,
    username: form.username.trim(),
    name: form.name.trim(),
    role: form.role,
    password: editing ? '' : form.password,
    perms: form.role === STAFF ? form.pages.join(',') : '',
  }
}
