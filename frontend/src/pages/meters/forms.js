// The meter page's forms and plain helpers, kept apart from the components so they can be
// tested without mounting anything.

export const METER_KIND_DICT = '表计类型'
export const DEFAULT_DIGITS = 6
const USE_UNITS = { 水表: '吨', 电表: 'kWh', 燃气表: 'm³' }

/** The unit a meter kind's use is counted in, for price texts. */
export function useUnit(kind) {
  return USE_UNITS[kind] ?? '单位'
}

/**
 * The meter dialog's form.
 * @typedef {object} MeterForm
 * @property {number} id
 * @property {number} houseId
 * @property {string} kind
 * @property {string} meterNo
 * @property {number|string} startReading
 * @property {number|string} maxDigits
 * @property {number|string} alertUse
 * @property {string} startPeriod
 * @property {string} remark
 */

/** @returns {MeterForm} */
export function blankMeter(kinds = [], period = '') {
  return {
    id: 0,
    houseId: 0,
    kind: kinds[0] ?? '',
    meterNo: '',
    startReading: 0,
    maxDigits: DEFAULT_DIGITS,
    alertUse: '',
    startPeriod: period,
    remark: '',
  }
}

/**
 * @param {import('../../api/meter.js').Meter} row
 * @returns {MeterForm}
 */
export function meterFromRow(row) {
  return {
    id: row.id,
    houseId: row.houseId,
    kind: row.kind,
    meterNo: row.meterNo,
    startReading: row.startReading,
    maxDigits: row.maxDigits,
    alertUse: row.alertUse || '',
    startPeriod: row.startPeriod,
    remark: row.remark,
  }
}

/** A whole number typed in a field; NaN for anything else, 0 for an empty field. */
export function wholeNumber(v) {
  const text = String(v ?? '').trim()
  if (text === '') return 0
  return /^\d+$/.test(text) ? Number(text) : NaN
}

/** The page's own check before saving; '' when the form may go to the back end. */
export function meterProblem(form) {
  if (!form.houseId) return '请选择房屋'
  if (!form.meterNo.trim()) return '请填写表号'
  for (const [key, label] of [
    ['startReading', '起始读数'],
    ['maxDigits', '表码位数'],
    ['alertUse', '用量上限'],
  ])
    if (Number.isNaN(wholeNumber(form[key]))) return `${label}应为不小于 0 的整数`
  return ''
}

/** The SaveMeter argument. */
export function meterInput(form) {
  return {
    id: form.id,
    houseId: form.houseId,
    kind: form.kind,
    meterNo: form.meterNo.trim(),
    startReading: wholeNumber(form.startReading),
    maxDigits: wholeNumber(form.maxDigits),
    alertUse: wholeNumber(form.alertUse),
    startPeriod: form.startPeriod.trim(),
    remark: form.remark,
  }
}

/**
 * The use a typed reading gives on the sheet, as the back end counts it; '' until the
 * reading is a whole number.
 * @param {{ reading: string, prevReading: number, rollover: boolean, maxDigits: number }} row
 */
export function sheetUse(row) {
  const text = String(row.reading ?? '').trim()
  if (!/^\d+$/.test(text)) return ''
  const reading = Number(text)
  if (reading >= row.prevReading) return row.rollover ? '' : reading - row.prevReading
  return row.rollover ? 10 ** row.maxDigits - row.prevReading + reading : ''
}
