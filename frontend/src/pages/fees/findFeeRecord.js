// Reads one stored fee record back through the fee list, which has no lookup by id: first
// among the records of the item's house, then, should the room text not give the house's
// numbers, among all records.
import { api } from '../../bridge.js'
import { roomKeyword } from './feeForms.js'

/**
 * @param {{roomText: string}} row the arrears row (house)
 * @param {{feeId: number}} item the owing record
 * @returns {Promise<import('../../types/fee.js').FeeRecord|null>} null when no record has that id
 */
export async function findFeeRecord(row, item) {
  const keyword = roomKeyword(row.roomText)
  const queries = keyword ? [{ page: 1, size: 0, keyword }, { page: 1, size: 0 }] : [{ page: 1, size: 0 }]
  for (const query of queries) {
    /** @type {import('../../types/fee.js').FeeListResult} */
    const answer = await api.ListFeeRecords(query)
    const found = (answer?.list ?? []).find((r) => r.id === item.feeId)
    if (found) return found
  }
  return null
}
