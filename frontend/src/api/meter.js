// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @template T
 * @typedef {import('./records.js').ListResult<T>} ListResult
 */

/**
 * @typedef {object} Meter
 * @property {number} id
 * @property {number} houseId
 * @property {string} kind
 * @property {string} meterNo
 * @property {number} startReading
 * @property {number} maxDigits
 * @property {number} alertUse
 * @property {string} startPeriod
 * @property {string} status
 * @property {string} closedPeriod
 * @property {number} finalReading
 * @property {string} remark
 * @property {string} roomText
 */

/**
 * @typedef {object} MeterReading
 * @property {number} id
 * @property {number} meterId
 * @property {string} period
 * @property {number} prevReading
 * @property {number} reading
 * @property {number} usage
 * @property {boolean} rollover
 * @property {boolean} flagged
 * @property {string} reader
 * @property {string} updatedAt
 * @property {number} houseId
 * @property {string} buildingNo
 * @property {string} roomText
 * @property {string} kind
 * @property {string} meterNo
 */

/**
 * @typedef {object} MeterReplacement
 * @property {number} [meterId]
 * @property {string} [period]
 * @property {number} [finalReading]
 * @property {boolean} [rollover]
 * @property {string} [newMeterNo]
 * @property {number} [newStartReading]
 * @property {number} [newMaxDigits]
 */

/**
 * @typedef {object} ReadingBatch
 * @property {string} [period]
 * @property {ReadingInput[]} [rows]
 */

/**
 * @typedef {object} ReadingBatchResult
 * @property {number} saved
 * @property {number} flagged
 * @property {number} blank
 */

/**
 * @typedef {object} ReadingInput
 * @property {number} [meterId]
 * @property {string} [reading]
 * @property {boolean} [rollover]
 */

/**
 * @typedef {object} ReadingQuery
 * @property {string} [period]
 * @property {string} [buildingNo]
 * @property {string} [kind]
 * @property {boolean} [flaggedOnly]
 * @property {number} [page]
 * @property {number} [size]
 */

/**
 * @typedef {object} SheetRow
 * @property {number} meterId
 * @property {number} houseId
 * @property {string} roomText
 * @property {string} kind
 * @property {string} meterNo
 * @property {string} prevPeriod
 * @property {number} prevReading
 * @property {number} maxDigits
 * @property {string} reading
 * @property {boolean} rollover
 * @property {boolean} flagged
 * @property {number} usage
 */

/**
 * @typedef {object} UsageTotal
 * @property {string} buildingNo
 * @property {string} kind
 * @property {number} meters
 * @property {number} usage
 * @property {number} flagged
 */

/**
 * Guard: write(meters).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteMeter = ({ id }) => callApp('DeleteMeter', id)

/**
 * Guard: read(meters).
 * @param {{ buildingNo: string, kind: string, period: string }} args
 * @returns {Promise<string>}
 */
export const ExportReadingSheet = ({ buildingNo, kind, period }) =>
  callApp('ExportReadingSheet', buildingNo, kind, period)

/**
 * Guard: write(meters).
 * @param {{ period: string }} args
 * @returns {Promise<ReadingBatchResult | null>}
 */
export const ImportReadings = ({ period }) => callApp('ImportReadings', period)

/**
 * Guard: read(meters).
 * @param {{ houseId: number }} args
 * @returns {Promise<Meter[]>}
 */
export const ListMeters = ({ houseId }) => callApp('ListMeters', houseId)

/**
 * Guard: read(meters).
 * @param {{ query: ReadingQuery }} args
 * @returns {Promise<ListResult<MeterReading>>}
 */
export const ListReadings = ({ query }) => callApp('ListReadings', query)

/**
 * Guard: read(meters).
 * @param {{ meterId: number }} args
 * @returns {Promise<MeterReading[]>}
 */
export const MeterReadings = ({ meterId }) => callApp('MeterReadings', meterId)

/**
 * Guard: read(meters).
 * @param {{ buildingNo: string, kind: string, period: string }} args
 * @returns {Promise<SheetRow[]>}
 */
export const ReadingSheet = ({ buildingNo, kind, period }) => callApp('ReadingSheet', buildingNo, kind, period)

/**
 * Guard: write(meters).
 * @param {{ replacement: MeterReplacement }} args
 * @returns {Promise<number>}
 */
export const ReplaceMeter = ({ replacement }) => callApp('ReplaceMeter', replacement)

/**
 * Guard: write(meters).
 * @param {{ meter: Partial<Meter> }} args
 * @returns {Promise<number>}
 */
export const SaveMeter = ({ meter }) => callApp('SaveMeter', meter)

/**
 * Guard: write(meters).
 * @param {{ batch: ReadingBatch }} args
 * @returns {Promise<ReadingBatchResult>}
 */
export const SaveReadings = ({ batch }) => callApp('SaveReadings', batch)

/**
 * Guard: read(meters).
 * @param {{ period: string }} args
 * @returns {Promise<UsageTotal[]>}
 */
export const UsageTotals = ({ period }) => callApp('UsageTotals', period)
