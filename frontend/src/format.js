// Display and conversion helpers shared by the pages. Functions that read the clock take
// an optional `now` so tests can fix it.

const moneyFormat = new Intl.NumberFormat('zh-CN', {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
})

/**
 * Cents as yuan with thousands grouping and two decimals; callers put "¥" in front.
 * @param {number|null|undefined} cents
 */
export function formatMoney(cents) {
  const n = Number(cents)
  // Missing or broken values read as zero; `|| 0` also turns -0 into 0 so it never shows "-0.00".
  const yuan = (Number.isFinite(n) ? n : 0) / 100 || 0
  return moneyFormat.format(yuan)
}

/**
 * Yuan as typed (number or text) to integer cents.
 * @param {number|string|null|undefined} yuan
 */
export function toCents(yuan) {
  if (yuan === '' || yuan == null) return 0
  const n = Number(yuan)
  if (!Number.isFinite(n)) return 0
  return Math.round(n * 100) || 0
}

const pad = (n) => String(n).padStart(2, '0')

/** Local date "2026-11-06". */
export function todayText(now = new Date()) {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`
}

/** Local time "2026-11-06 08:30:15". */
export function nowText(now = new Date()) {
  return `${todayText(now)} ${pad(now.getHours())}:${pad(now.getMinutes())}:${pad(now.getSeconds())}`
}

// A date, and maybe a time, as stored ("2026-11-06 08:30:15"), typed ("2026/11/6 8:30") or
// sent by a date-and-time field ("2026-11-06T08:30"); a zone ("Z", "+08:00") is read as such
// and shown in local time.
const DATE_TIME =
  /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*(Z|[+-]\d{2}:?\d{2})?$/i

/**
 * The parts of a date or date-time text, or null when it is none (or no real day).
 * @param {unknown} value
 * @returns {{ date: string, time: string } | null}
 */
export function dateParts(value) {
  let d
  if (value instanceof Date) d = value
  else {
    const m = DATE_TIME.exec(String(value ?? '').trim())
    if (!m) return null
    const [, y, mo, day, h, mi, , zone] = m
    if (zone && h !== undefined) d = new Date(`${y}-${pad(mo)}-${pad(day)}T${pad(h)}:${mi}:${pad(m[6] ?? 0)}${zone}`)
    else {
      const probe = new Date(Number(y), Number(mo) - 1, Number(day))
      if (probe.getMonth() !== Number(mo) - 1 || probe.getDate() !== Number(day)) return null
      if (h !== undefined && (Number(h) > 23 || Number(mi) > 59)) return null
      return { date: `${y}-${pad(mo)}-${pad(day)}`, time: h === undefined ? '' : `${pad(h)}:${mi}` }
    }
  }
  if (Number.isNaN(d.getTime())) return null
  return { date: todayText(d), time: `${pad(d.getHours())}:${pad(d.getMinutes())}` }
}

/**
 * A date-time as every page shows it: local "2026-12-01 14:05" (a date alone stays a date);
 * empty stays empty, text that is no date shows as it is.
 * @param {unknown} value
 */
export function formatDateTime(value) {
  const p = dateParts(value)
  if (!p) return value instanceof Date ? '' : String(value ?? '').trim()
  return p.time ? `${p.date} ${p.time}` : p.date
}

/**
 * A date as every page shows it: "2026-12-01" (of a date-time, its local day).
 * @param {unknown} value
 */
export function formatDate(value) {
  const p = dateParts(value)
  if (!p) return value instanceof Date ? '' : String(value ?? '').trim()
  return p.date
}

/** First day of the current month "2026-11-01". */
export function monthStartText(now = new Date()) {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-01`
}

/**
 * The billing period of today in the form a fee item's cycle uses.
 * @param {string} cycle "月", "季", "年" or "一次性"
 */
export function defaultPeriod(cycle, now = new Date()) {
  const year = now.getFullYear()
  const month = now.getMonth() + 1
  switch (cycle) {
    case '季':
      return `${year}Q${Math.ceil(month / 3)}`
    case '年':
      return String(year)
    case '一次性':
      return todayText(now)
    default:
      return `${year}-${pad(month)}`
  }
}

const periodHints = {
  月: '按月，例如 2026-11',
  季: '按季，例如 2026Q4',
  年: '按年，例如 2026',
  一次性: '一次性，例如 2026-11-06',
}

/** Placeholder and hint of the period field for a cycle. */
export function periodHint(cycle) {
  return Object.hasOwn(periodHints, cycle) ? periodHints[cycle] : '请输入费用期间'
}

/**
 * Attachment and image path lists are stored as JSON array text.
 * @param {string|null|undefined} text
 * @returns {string[]}
 */
export function parseList(text) {
  if (typeof text !== 'string' || !text.trim()) return []
  try {
    const value = JSON.parse(text)
    return Array.isArray(value) ? value.filter((p) => typeof p === 'string' && p !== '') : []
  } catch {
    return []
  }
}

/** Whether an attachment path can be shown as an image (else it is a PDF frame). */
export function isImagePath(path) {
  return typeof path === 'string' && /\.(jpe?g|png|webp)$/i.test(path)
}

const statusColors = {
  green: ['已结清', '有效', '正常', '启用', '已完成', '已入住', '在场', '在用'],
  amber: ['部分缴纳', '即将到期', '维修中', '中度', '轻度'],
  blue: ['待派单', '未生效', '出租', '未到期'],
  red: ['未缴纳', '已到期', '驳回', '停用', '重度'],
  gray: ['已失效', '空置', '已离开', '空闲'],
}

const colorOf = new Map(Object.entries(statusColors).flatMap(([color, texts]) => texts.map((t) => [t, color])))

/**
 * Badge colour of a stored status or level text: "green", "amber", "blue", "red" or "gray".
 * @param {string} text
 */
export function statusColor(text) {
  return colorOf.get(text) ?? 'gray'
}

/** A fixed choice list, plus a stored value outside it so editing never loses that value. */
export function withCurrent(choices, value) {
  return !value || choices.includes(value) ? choices : [...choices, value]
}

/**
 * A form's number as it reads once the field is left: two decimals ("277.5" reads 277.50);
 * empty stays empty, text that is no number stays as typed.
 * @param {unknown} v
 */
export function twoDecimals(v) {
  if (v === '' || v === null || v === undefined) return ''
  const n = Number(v)
  return Number.isFinite(n) ? n.toFixed(2) : String(v)
}
