// The boot error as two parts: the Chinese sentence a user reads first, and the system's
// own detail (paths, English error texts) after it, smaller.

/**
 * Splits "无法创建数据目录：mkdir /x: Not a directory" at the first full-width colon whose
 * remainder is not Chinese prose; a text without such a detail is all lead.
 * @param {string} text
 * @returns {{ lead: string, detail: string }}
 */
export function splitBootError(text) {
  const s = String(text ?? '').trim()
  for (let at = s.indexOf('：'); at >= 0; at = s.indexOf('：', at + 1)) {
    const rest = s.slice(at + 1).trim()
    if (/[A-Za-z/\\]/.test(rest.slice(0, 40)) && !/^[\u4e00-\u9fff]/.test(rest)) {
      return { lead: s.slice(0, at), detail: rest }
    }
  }
  return { lead: s, detail: '' }
}
