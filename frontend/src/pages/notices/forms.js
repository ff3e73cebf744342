// The notices page's form and cell texts, kept apart from the components so they can be
// tested without mounting anything.
import { todayText } from '../../format.js'

/** A new notice: the first enabled type (or "通知"), effective today, open-ended. */
export function blankNotice(types = [], now = new Date()) {
  return { id: 0, title: '', content: '', ntype: types[0] ?? '通知', startDate: todayText(now), endDate: '' }
}

/** The form of a stored notice. */
export function noticeFromRow(row) {
  return {
    id: row.id,
    title: row.title ?? '',
    content: row.content ?? '',
    ntype: row.ntype ?? '',
    startDate: row.startDate ?? '',
    endDate: row.endDate ?? '',
  }
}

/** The page's own checks before SaveNotice; the first failing rule's text, or "". */
export function noticeProblem(form) {
  if (!String(form.title ?? '').trim()) return '请填写公告标题'
  if (!String(form.content ?? '').trim()) return '请填写公告正文'
  return ''
}

/** The list's line under the title: the first 36 characters of the body, "…" when longer. */
export function excerpt(content, length = 36) {
  const chars = Array.from(String(content ?? ''))
  return chars.length > length ? `${chars.slice(0, length).join('')}…` : chars.join('')
}
