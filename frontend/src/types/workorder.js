// Repair work orders (the engineer picker's UserOption is in user.js).
export {}

/**
 * One work order as the list and GetWorkOrder answer it.
 * @typedef {object} WorkOrder
 * @property {number} id
 * @property {string} orderNo       "WX-2026-0001"
 * @property {number} houseId       0 for a public area
 * @property {string} location
 * @property {string} wtype
 * @property {string} content
 * @property {string} urgent        "普通", "较急" or "紧急"
 * @property {string} phone
 * @property {string} images        JSON array text of attachment paths
 * @property {string} status        "待派单", "维修中", "已完成" or "驳回"
 * @property {string} assignee
 * @property {string} dispatchTime
 * @property {string} result
 * @property {string} materials
 * @property {string} finishTime
 * @property {string} rejectReason
 * @property {string} createdAt
 * @property {string} updatedAt
 * @property {string} roomText      the house's room text, else the location
 * @property {string} ownerName     the house's principal owner, "" when none
 */

/**
 * Argument of SaveWorkOrder; id 0 registers a new order.
 * @typedef {object} WorkOrderInput
 * @property {number} id
 * @property {number} houseId
 * @property {string} location
 * @property {string} wtype
 * @property {string} content
 * @property {string} urgent
 * @property {string} phone
 * @property {string} images
 */

/**
 * Answer of ListWorkOrders: the counts cover every status of the filtered orders.
 * @typedef {object} WorkOrderListResult
 * @property {WorkOrder[]} list
 * @property {number} total  pending + processing + done + rejected
 * @property {number} pending
 * @property {number} processing
 * @property {number} done
 * @property {number} rejected
 */
