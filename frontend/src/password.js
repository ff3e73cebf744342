// The page's own check of a change of one's own password (the settings tab and the header's
// dialog), before the back end checks the old password.

/**
 * The first failing rule, or "".
 * @param {{ old: string, next: string, confirm: string }} form
 */
export function ownPasswordProblem(form) {
  if (!form.old || !form.next) return '请填写原密码和新密码'
  const length = [...form.next].length
  if (length < 6 || length > 20) return '新密码长度需为 6 至 20 位'
  if (form.next !== form.confirm) return '两次输入的新密码不一致'
  return ''
}
