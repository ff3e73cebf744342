// Run by the type check, not by Vitest: every line marked @ts-expect-error must be a type
// error, so the check fails if the generated api modules stop catching one of these calls.
import { FinishWorkOrder, SaveWorkOrder } from '../../src/api/workorder.js'
import { ListHouses } from '../../src/api/house.js'
// @ts-expect-error an operation the table does not have
import { FinishWorkOrders } from '../../src/api/workorder.js'

export function wrongCalls() {
  // @ts-expect-error an argument missing
  FinishWorkOrder({ id: 1, result: '已修复', materials: '' })
  // @ts-expect-error an argument misnamed
  FinishWorkOrder({ id: 1, reslt: '已修复', materials: '', finishTime: '' })
  // @ts-expect-error a text where the table has a number
  FinishWorkOrder({ id: '1', result: '已修复', materials: '', finishTime: '' })
  // @ts-expect-error the arguments one by one, as before
  FinishWorkOrder(1, '已修复', '', '')
  // @ts-expect-error a field the record does not have
  ListHouses({ query: { keywrd: '1栋' } })
  // @ts-expect-error a field of the wrong type
  SaveWorkOrder({ order: { houseId: '12' } })
  return FinishWorkOrders
}

export function rightCalls() {
  FinishWorkOrder({ id: 1, result: '已修复', materials: '', finishTime: '2026-11-06 10:00:00' })
  ListHouses({ query: { keyword: '1栋', page: 1, size: 10 } })
  return SaveWorkOrder({ order: { houseId: 12, content: '漏水' } })
}
