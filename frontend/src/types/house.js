// Houses, owners, the house pickers and attachments.
export {}

/**
 * A row of the house list.
 * @typedef {object} House
 * @property {number} id
 * @property {string} buildingNo
 * @property {string} unitNo
 * @property {string} roomNo
 * @property {string} roomText
 * @property {number} area
 * @property {string} propertyType
 * @property {string} status
 * @property {string} handoverDate
 * @property {string} remark
 * @property {string} ownerName  the principal owner, "" when none
 * @property {string} ownerPhone
 * @property {number} ownerCount
 * @property {string} createdAt
 */

/**
 * Argument of SaveHouse; id 0 creates.
 * @typedef {object} HouseInput
 * @property {number} id
 * @property {string} buildingNo
 * @property {string} unitNo
 * @property {string} roomNo
 * @property {number} area
 * @property {string} propertyType
 * @property {string} status
 * @property {string} handoverDate
 * @property {string} remark
 */

/**
 * A row of the owner list.
 * @typedef {object} Owner
 * @property {number} id
 * @property {number} houseId
 * @property {string} name
 * @property {string} phone
 * @property {string} idCard
 * @property {string} relation
 * @property {string} moveInDate
 * @property {boolean} resident
 * @property {string} remark
 * @property {string} attachments JSON array text of attachment paths
 * @property {string} roomText
 * @property {string} buildingNo
 * @property {string} createdAt
 */

/**
 * Argument of SaveOwner; id 0 creates.
 * @typedef {object} OwnerInput
 * @property {number} id
 * @property {number} houseId
 * @property {string} name
 * @property {string} phone
 * @property {string} idCard
 * @property {string} relation
 * @property {string} moveInDate
 * @property {boolean} resident
 * @property {string} remark
 * @property {string} attachments
 */

/**
 * One entry of the house pickers.
 * @typedef {object} RoomOption
 * @property {number} id
 * @property {string} roomText
 * @property {number} area
 * @property {string} owner
 * @property {string} status
 */

/**
 * Answer of the file upload; null when the user cancelled the choice.
 * @typedef {object} Attachment
 * @property {string} path relative path inside the attachments folder
 * @property {string} name
 * @property {number} size bytes
 */
