// JSDoc shapes of the dashboard, the collection trend and the three reports, keyed like
// the back end's records. Money in integer cents; rates and percents with one decimal.
export {}

/**
 * @typedef {object} ArrearBrief
 * @property {number} houseId
 * @property {string} roomText
 * @property {string} ownerName
 * @property {number} amountCents  the house's total outstanding amount
 * @property {number} days         its largest overdue days
 */

/**
 * @typedef {object} WorkOrderBrief
 * @property {number} id
 * @property {string} orderNo
 * @property {string} roomText   the house, or the location of a public-area order
 * @property {string} content
 * @property {string} status
 * @property {string} createdAt
 */

/**
 * @typedef {object} Dashboard
 * @property {number} totalHouseholds
 * @property {number} arrearsHouseholds
 * @property {number} todayWorkorders
 * @property {number} pendingWorkorders
 * @property {number} monthReceivableCents
 * @property {number} monthReceivedCents
 * @property {number} collectionRate
 * @property {ArrearBrief[]} arrearsList
 * @property {WorkOrderBrief[]} workOrderList
 */

/**
 * One month of the collection trend.
 * @typedef {object} TrendMonth
 * @property {string} month           "2026-11"
 * @property {number} receivableCents  registered or generated in the month
 * @property {number} receivedCents    paid in the month
 */

/**
 * @typedef {object} FeeReportRow
 * @property {string} group
 * @property {number} households
 * @property {number} receivableCents
 * @property {number} receivedCents
 * @property {number} arrearsCents
 * @property {number} rate
 */

/**
 * @typedef {object} FeeReport
 * @property {FeeReportRow[]} rows
 * @property {FeeReportRow} total
 */

/**
 * @typedef {object} NameCount
 * @property {string} name
 * @property {number} count
 * @property {number} percent
 */

/**
 * @typedef {object} WorkOrderReport
 * @property {number} total
 * @property {number} pending
 * @property {number} processing
 * @property {number} done
 * @property {number} rejected
 * @property {number} doneRate
 * @property {number} avgHours
 * @property {NameCount[]} typeRows
 * @property {NameCount[]} statusRows
 */

/**
 * @typedef {object} LedgerReportRow
 * @property {string} month
 * @property {number} incomeCents
 * @property {number} expenseCents
 * @property {number} balanceCents
 */

/**
 * @typedef {object} LedgerCategoryRow
 * @property {string} kind
 * @property {string} category
 * @property {number} amountCents
 * @property {number} percent
 */

/**
 * @typedef {object} LedgerReport
 * @property {LedgerReportRow[]} rows
 * @property {LedgerCategoryRow[]} categories
 * @property {number} incomeCents
 * @property {number} expenseCents
 * @property {number} balanceCents
 */

/**
 * The arguments of the three reports.
 * @typedef {object} ReportFilter
 * @property {string} from
 * @property {string} to
 * @property {string} building
 * @property {string} groupBy  "building" or "item"
 */
