// Parking spaces and vehicles with their permit expiry.
export {}

/**
 * One parking space; roomText and vehicleCount are derived when read, ignored on save.
 * ParkingOptions fills id, code, status and rentCents only.
 * @typedef {object} Parking
 * @property {number} id
 * @property {string} code
 * @property {string} ptype  a value of the dictionary "车位类型"
 * @property {string} area  zone text, not a surface
 * @property {number} houseId  0 when not bound to a house
 * @property {number} rentCents  monthly rent
 * @property {string} status  "空闲", "在用" or "停用"
 * @property {string} remark
 * @property {string} roomText  "" when no house or the house is gone
 * @property {number} vehicleCount
 */

/**
 * One vehicle; parkingCode, roomText, expireState and daysLeft are derived, ignored on save.
 * ExpiringVehicles fills id, plateNo, ownerName, phone, expireDate, expireState, daysLeft.
 * @typedef {object} Vehicle
 * @property {number} id
 * @property {string} plateNo  stored normalised (粤B12345)
 * @property {string} color
 * @property {string} vtype
 * @property {string} ownerName
 * @property {string} phone
 * @property {number} parkingId  0 when not bound
 * @property {number} houseId  0 when not bound
 * @property {string} expireDate  year-month-day or ""
 * @property {string} remark
 * @property {string} parkingCode
 * @property {string} roomText
 * @property {string} expireState  "正常", "即将到期", "已到期" or "未登记"
 * @property {number} daysLeft  negative when expired, 0 when unknown
 */
