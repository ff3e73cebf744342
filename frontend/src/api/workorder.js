// Generated from the back end's operation table by `make api`: do not edit. The build's
// frontend_api_modules test fails when this file and the table differ.
import { callApp } from '../bridge.js'

/** @typedef {import('./records.js').Query} Query */

/**
 * @typedef {object} WorkOrder
 * @property {number} id
 * @property {string} orderNo
 * @property {number} houseId
 * @property {string} location
 * @property {string} wtype
 * @property {string} content
 * @property {string} urgent
 * @property {string} phone
 * @property {string} images
 * @property {string} status
 * @property {string} assignee
 * @property {string} dispatchTime
 * @property {string} result
 * @property {string} materials
 * @property {string} finishTime
 * @property {string} rejectReason
 * @property {string} createdAt
 * @property {string} updatedAt
 * @property {string} roomText
 * @property {string} ownerName
 */

/**
 * @typedef {object} WorkOrderInput
 * @property {number} [id]
 * @property {number} [houseId]
 * @property {string} [location]
 * @property {string} [wtype]
 * @property {string} [content]
 * @property {string} [urgent]
 * @property {string} [phone]
 * @property {string} [images]
 */

/**
 * @typedef {object} WorkOrderListResult
 * @property {WorkOrder[]} list
 * @property {number} total
 * @property {number} pending
 * @property {number} processing
 * @property {number} done
 * @property {number} rejected
 */

/**
 * Guard: write(workorder).
 * @param {{ id: number }} args
 * @returns {Promise<null>}
 */
export const DeleteWorkOrder = ({ id }) => callApp('DeleteWorkOrder', id)

/**
 * Guard: write(workorder).
 * @param {{ id: number, assignee: string }} args
 * @returns {Promise<null>}
 */
export const DispatchWorkOrder = ({ id, assignee }) => callApp('DispatchWorkOrder', id, assignee)

/**
 * Guard: read(workorder).
 * @param {{ query: Query }} args
 * @returns {Promise<string>}
 */
export const ExportWorkOrders = ({ query }) => callApp('ExportWorkOrders', query)

/**
 * Guard: write(workorder).
 * @param {{ id: number, result: string, materials: string, finishTime: string }} args
 * @returns {Promise<null>}
 */
export const FinishWorkOrder = ({ id, result, materials, finishTime }) =>
  callApp('FinishWorkOrder', id, result, materials, finishTime)

/**
 * Guard: read(workorder).
 * @param {{ id: number }} args
 * @returns {Promise<WorkOrder>}
 */
export const GetWorkOrder = ({ id }) => callApp('GetWorkOrder', id)

/**
 * Guard: read(workorder).
 * @param {{ query: Query }} args
 * @returns {Promise<WorkOrderListResult>}
 */
export const ListWorkOrders = ({ query }) => callApp('ListWorkOrders', query)

/**
 * Guard: write(workorder).
 * @param {{ id: number, reason: string }} args
 * @returns {Promise<null>}
 */
export const RejectWorkOrder = ({ id, reason }) => callApp('RejectWorkOrder', id, reason)

/**
 * Guard: write(workorder).
 * @param {{ order: WorkOrderInput }} args
 * @returns {Promise<number>}
 */
export const SaveWorkOrder = ({ order }) => callApp('SaveWorkOrder', order)

/**
 * Guard: write(workorder).
 * @param {{ id: number, assignee: string }} args
 * @returns {Promise<null>}
 */
export const StartWorkOrder = ({ id, assignee }) => callApp('StartWorkOrder', id, assignee)
