// JSDoc shapes of the records the bridge carries, named like the back end's records.
// Money is always integer cents (keys ending in `Cents`); times are local text stamps
// ("2026-11-06 08:30:15") and dates ("2026-11-06").
export {}

/**
 * The signed-in user.
 * @typedef {object} SessionUser
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role   one of "管理员", "收费员", "工程维修", "普通员工"
 * @property {string} perms  page keys joined by "," (only for "普通员工")
 */

/**
 * Answer of the first call of the front end.
 * @typedef {object} Bootstrap
 * @property {boolean} hasUsers
 * @property {string} version
 * @property {string} dataDir
 */

/**
 * The one filter and paging argument of every list; absent keys count as empty.
 * @typedef {object} Query
 * @property {number} [page]   1-based
 * @property {number} [size]   0 means no paging (exports)
 * @property {string} [keyword]
 * @property {string} [building]
 * @property {string} [status]
 * @property {string} [from]
 * @property {string} [to]
 * @property {number} [itemId]
 * @property {string} [kind]
 * @property {string} [category]
 * @property {string} [role]
 * @property {string} [action]
 * @property {string} [username]
 * @property {boolean} [onlyArrears]
 */

/**
 * @template T
 * @typedef {object} ListResult
 * @property {T[]} list   the rows of the page
 * @property {number} total rows matching the filters before paging
 */

/**
 * @typedef {object} User
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role
 * @property {string} status
 * @property {string} perms
 * @property {string} lastLogin
 * @property {string} createdAt
 */

/**
 * @typedef {object} UserInput
 * @property {number} id
 * @property {string} username
 * @property {string} name
 * @property {string} role
 * @property {string} password
 * @property {string} perms
 */

/**
 * @typedef {object} UserOption
 * @property {number} id
 * @property {string} name
 * @property {string} role
 */

/**
 * @typedef {object} Settings
 * @property {string} communityName
 * @property {string} companyName
 * @property {number} urgeDays
 * @property {string} defaultCycle
 * @property {string} receiptTitle
 * @property {string} receiptPrefix
 */

/**
 * @typedef {object} Dict
 * @property {number} id
 * @property {string} dtype
 * @property {string} value
 * @property {number} sort
 * @property {boolean} enabled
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

/**
 * The toast on screen.
 * @typedef {object} Toast
 * @property {string} message
 * @property {'success'|'error'|'info'} type
 * @property {number} id
 */

/**
 * The open confirm dialog.
 * @typedef {object} ConfirmRequest
 * @property {string} title
 * @property {string} message
 * @property {boolean} danger
 * @property {string} confirmText
 * @property {(answer: boolean) => void} resolve
 */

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
