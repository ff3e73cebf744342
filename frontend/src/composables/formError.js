// A dialog's error line and the edits that retire it. The dialog component provides its
// error ref; the Modal inside it clears the error on the next edit of a field the message
// names (by the field's label), or on any edit when the message names none of the fields.
import { getCurrentInstance, inject, provide } from 'vue'

/** @type {import('vue').InjectionKey<import('vue').Ref<string>>} */
export const FORM_ERROR = Symbol('form error')

/**
 * Makes `error` the error line the dialogs below this component clear on edits.
 * Outside a component's setup it does nothing.
 * @param {import('vue').Ref<string>} error
 */
export function provideFormError(error) {
  if (getCurrentInstance()) provide(FORM_ERROR, error)
  return error
}

/** The error ref provided above, or null. */
export function injectFormError() {
  return inject(FORM_ERROR, null)
}

/**
 * A label as a message would name it: without the required mark, a unit in brackets
 * ("应收金额（元）" names "应收金额") and blanks.
 * @param {string} label
 */
export function labelCore(label) {
  return label
    .replace(/[*＊]/g, '')
    .replace(/[（(][^）)]*[）)]/g, '')
    .trim()
}

/**
 * Whether `text` names the field labelled `core`: the whole label, or its last two
 * characters, the noun a message shortens it to ("收费房屋" is "请选择房屋与收费项目"'s 房屋,
 * "确认新密码" is "两次输入的新密码不一致"'s 密码).
 * @param {string} text
 * @param {string} core
 */
const names = (text, core) => core !== '' && (text.includes(core) || (core.length > 2 && text.includes(core.slice(-2))))

/**
 * Whether editing the field labelled `edited` retires the message `text`, given the labels
 * of every field of the form: yes when the message names that field, or names no field.
 * @param {string} text
 * @param {string} edited
 * @param {string[]} labels
 */
export function editClears(text, edited, labels) {
  if (!text) return false
  if (!labels.some((l) => names(text, labelCore(l)))) return true
  return names(text, labelCore(edited))
}
