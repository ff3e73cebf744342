import { beforeEach, describe, expect, test } from 'vitest'
import { reloadRules } from '../src/composables/reloadRules.js'
import { runConfirmed } from '../src/composables/runConfirmed.js'
import { runExport } from '../src/composables/runExport.js'
import { useList } from '../src/composables/useList.js'
import { answerConfirm, uiState } from '../src/state.js'
import { resetState } from './helpers.js'

beforeEach(resetState)

// A load whose answers the test releases one by one, in any order.
function controlledLoad() {
  const pending = []
  const load = (query) => new Promise((resolve, reject) => pending.push({ query, resolve, reject }))
  return { load, pending }
}

describe('useList', () => {
  test('query goes to page 1, reset clears the filters but keeps the page size', async () => {
    const seen = []
    const lst = useList(async (q) => (seen.push(q), { list: [q.page], total: 31 }), { keyword: '', building: '' })
    await lst.change({ page: 3, size: 20 })
    lst.filter.keyword = '1801'
    lst.filter.building = '3'
    await lst.query()
    lst.filter.page = 2
    await lst.reset()
    expect(seen).toEqual([
      { page: 3, size: 20, keyword: '', building: '' },
      { page: 1, size: 20, keyword: '1801', building: '3' },
      { page: 1, size: 20, keyword: '', building: '' },
    ])
    expect(lst.total).toBe(31)
  })

  test('a late answer of an older load does not replace the newer rows', async () => {
    const { load, pending } = controlledLoad()
    const lst = useList(load)
    const first = lst.reload()
    const second = lst.reload()
    pending[1].resolve({ list: ['new'], total: 1 })
    await second
    pending[0].resolve({ list: ['old'], total: 9 })
    await first
    expect(lst.list).toEqual(['new'])
    expect(lst.total).toBe(1)
    expect(lst.loading).toBe(false)
  })

  test('a failing load toasts its text and keeps the rows on screen', async () => {
    let fail = false
    const lst = useList(async () => {
      if (fail) throw new Error('当前账号没有该功能的访问权限')
      return { list: ['a', 'b'], total: 2 }
    })
    await lst.reload()
    fail = true
    await lst.reload()
    expect(lst.list).toEqual(['a', 'b'])
    expect(uiState.toast).toMatchObject({ message: '当前账号没有该功能的访问权限', type: 'error' })
  })

  test('loaded stays false until the first answer; a deletion past the end steps back a page', async () => {
    const seen = []
    let rows = 21
    const lst = useList(async (q) => {
      seen.push(q.page)
      const from = (q.page - 1) * q.size
      return {
        list: Array.from({ length: Math.max(0, Math.min(q.size, rows - from)) }, (_, i) => from + i),
        total: rows,
      }
    })
    const first = lst.reload()
    expect(lst.loaded).toBe(false)
    await first
    expect(lst.loaded).toBe(true)
    await lst.change({ page: 3, size: 10 })
    rows = 20 // the only row of page 3 deleted
    await lst.reload()
    expect(seen).toEqual([1, 3, 3, 2])
    expect(lst.filter.page).toBe(2)
    expect(lst.list).toHaveLength(10)
  })

  test('an unpaged list sends its filter alone and reads an array', async () => {
    const seen = []
    const lst = useList(async (q) => (seen.push(q), ['a', 'b']), { keyword: '' }, { paged: false })
    lst.filter.keyword = '101'
    await lst.query()
    await lst.reset()
    expect(seen).toEqual([{ keyword: '101' }, { keyword: '' }])
    expect(lst.list).toEqual(['a', 'b'])
    expect(lst.total).toBe(2)
  })
})

describe('reloadRules', () => {
  test('runs the lists of an action together and refuses a rule naming an unknown list', async () => {
    const ran = []
    const sources = {
      houses: () => ran.push('houses'),
      owners: () => ran.push('owners'),
      rooms: () => ran.push('rooms'),
    }
    const reloadAfter = reloadRules(sources, { saveOwner: ['owners', 'houses'], deleteHouse: ['houses'] })
    await reloadAfter('saveOwner')
    expect(ran).toEqual(['owners', 'houses'])
    expect(() => reloadAfter('saveHose')).toThrow('no reload rule saveHose')
    expect(() => reloadRules(sources, { saveHouse: ['house'] })).toThrow('reload rule saveHouse: no list house')
  })
})

describe('runExport', () => {
  test.each([
    [
      'a saved path',
      async () => '/home/office/房屋档案.xlsx',
      { message: '已导出到 /home/office/房屋档案.xlsx', type: 'success' },
    ],
    ['a cancelled save dialog', async () => '', null],
    [
      'a failure',
      async () => Promise.reject(new Error('导出失败：disk full')),
      { message: '导出失败：disk full', type: 'error' },
    ],
  ])('after %s', async (_, call, toast) => {
    await runExport(call)
    if (toast) expect(uiState.toast).toMatchObject(toast)
    else expect(uiState.toast).toBeNull()
  })
})

describe('runConfirmed', () => {
  // Answers the confirm dialog once it is open, then lets the action settle.
  async function answered(answer, run) {
    const done = runConfirmed({ question: '确定删除车位「A-001」吗？', title: '删除车位', run, done: '车位已删除' })
    expect(uiState.confirm).toMatchObject({ title: '删除车位', danger: true, confirmText: '删除' })
    answerConfirm(answer)
    return done
  }

  test('declined runs nothing; refused toasts the error; done toasts and resolves true', async () => {
    let runs = 0
    expect(await answered(false, async () => runs++)).toBe(false)
    expect(runs).toBe(0)
    expect(uiState.toast).toBeNull()

    const refused = async () => {
      throw new Error('该车位已绑定车辆，不能删除')
    }
    expect(await answered(true, refused)).toBe(false)
    expect(uiState.toast).toMatchObject({ message: '该车位已绑定车辆，不能删除', type: 'error' })

    expect(await answered(true, async () => runs++)).toBe(true)
    expect(runs).toBe(1)
    expect(uiState.toast).toMatchObject({ message: '车位已删除', type: 'success' })
  })

  test('a row already gone (NotFound) toasts the message and resolves true, so the list reloads', async () => {
    const gone = async () => {
      throw Object.assign(new Error('车位不存在或已被删除'), { code: 'NotFound' })
    }
    expect(await answered(true, gone)).toBe(true)
    expect(uiState.toast).toMatchObject({ message: '车位不存在或已被删除', type: 'error' })
    const conflict = async () => {
      throw Object.assign(new Error('该车位已绑定车辆，不能删除'), { code: 'Reference' })
    }
    expect(await answered(true, conflict)).toBe(false)
  })
})
