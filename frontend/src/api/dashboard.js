// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/**
 * @typedef {object} ArrearBrief
 * @property {number} houseId
 * @property {string} roomText
 * @property {string} ownerName
 * @property {number} amountCents
 * @property {number} days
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
 * @typedef {object} TrendMonth
 * @property {string} month
 * @property {number} receivableCents
 * @property {number} receivedCents
 */

/**
 * @typedef {object} WorkOrderBrief
 * @property {number} id
 * @property {string} orderNo
 * @property {string} roomText
 * @property {string} content
 * @property {string} status
 * @property {string} createdAt
 */

/**
 * Guard: read(dashboard).
 * @returns {Promise<TrendMonth[]>}
 */
export const GetCollectionTrend = () => callApp('GetCollectionTrend')

/**
 * Guard: read(dashboard).
 * @returns {Promise<Dashboard>}
 */
export const GetDashboard = () => callApp('GetDashboard')
