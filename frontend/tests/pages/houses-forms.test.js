import { describe, expect, it } from 'vitest'
import {
  areaText,
  blankOwner,
  houseFromRow,
  houseInput,
  maskIdCard,
  ownerFromRow,
  ownerInput,
  roomLabel,
  withCurrent,
} from '../../src/pages/houses/forms.js'

describe('maskIdCard', () => {
  it.each([
    ['', '—'],
    [null, '—'],
    [undefined, '—'],
    ['1234567', '1234567'],
    ['12345678', '12345678'],
    ['123456789', '123456********6789'],
    ['11010519491231002X', '110105********002X'],
  ])('%s -> %s', (input, shown) => {
    expect(maskIdCard(input)).toBe(shown)
  })
})

describe('areaText', () => {
  it.each([
    [0, '—'],
    [89.5, '89.50 ㎡'],
    [120, '120.00 ㎡'],
    [null, '—'],
  ])('%s -> %s', (area, shown) => {
    expect(areaText(area)).toBe(shown)
  })
})

describe('house form', () => {
  it('takes the editable fields of a row and nothing else', () => {
    const row = {
      id: 7,
      buildingNo: '3',
      unitNo: '',
      roomNo: '1801',
      roomText: '3栋1801',
      area: 89.5,
      propertyType: '商铺',
      status: '出租',
      handoverDate: '2024-05-01',
      remark: '临街',
      ownerName: '张三',
      ownerCount: 1,
    }
    expect(houseFromRow(row)).toEqual({
      id: 7,
      buildingNo: '3',
      unitNo: '',
      roomNo: '1801',
      area: 89.5,
      propertyType: '商铺',
      status: '出租',
      handoverDate: '2024-05-01',
      remark: '临街',
    })
  })

  it('sends the area as a number, an emptied field as 0', () => {
    expect(houseInput({ id: 0, area: '' }).area).toBe(0)
    expect(houseInput({ id: 0, area: '89.5' }).area).toBe(89.5)
    expect(houseInput({ id: 0, area: 12 }).area).toBe(12)
  })
})

describe('owner form', () => {
  it('a new owner from a house row has only the house set', () => {
    expect(blankOwner(5)).toEqual({ ...blankOwner(), houseId: 5 })
    expect(blankOwner()).toMatchObject({ id: 0, houseId: 0, relation: '主业主', resident: true })
  })

  it('editing reads the row and its attachment list', () => {
    const row = {
      id: 3,
      houseId: 9,
      name: '李四',
      phone: '13800138000',
      idCard: '',
      relation: '租户',
      moveInDate: '',
      resident: false,
      remark: '',
      roomText: '1栋101',
      attachments: '["attachments/a.png","attachments/b.pdf"]',
    }
    const { form, attachments } = ownerFromRow(row)
    expect(form).toEqual({
      id: 3,
      houseId: 9,
      name: '李四',
      phone: '13800138000',
      idCard: '',
      relation: '租户',
      moveInDate: '',
      resident: false,
      remark: '',
    })
    expect(attachments).toEqual(['attachments/a.png', 'attachments/b.pdf'])
    expect(ownerFromRow({ ...row, attachments: 'not json' }).attachments).toEqual([])
  })

  it('sends the attachments as JSON array text', () => {
    const input = ownerInput(blankOwner(2), ['attachments/a.png'])
    expect(input.attachments).toBe('["attachments/a.png"]')
    expect(ownerInput(blankOwner(), []).attachments).toBe('[]')
  })
})

describe('choices', () => {
  it('labels a room with its owner or 未登记', () => {
    expect(roomLabel({ roomText: '3栋2单元1801', owner: '王五' })).toBe('3栋2单元1801（王五）')
    expect(roomLabel({ roomText: '3栋1801', owner: '' })).toBe('3栋1801（未登记）')
  })

  it('keeps a stored value that is not among the fixed choices', () => {
    expect(withCurrent(['空置', '出租'], '出租')).toEqual(['空置', '出租'])
    expect(withCurrent(['空置', '出租'], '自住')).toEqual(['空置', '出租', '自住'])
    expect(withCurrent(['空置'], '')).toEqual(['空置'])
  })
})
