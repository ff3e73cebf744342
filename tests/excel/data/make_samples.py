"""Writes the foreign-producer sample workbooks the reader tests read (run once; the .xlsx
files are committed). Each imitates a habit of a spreadsheet program other than ours:

- shared.xlsx: shared strings with rich-text runs and a phonetic run, a date as a serial
  number and one as text, a formula with its cached value, an empty row in the middle,
  cells without references, and a second sheet listed first in the archive but second in
  the workbook.
- absolute.xlsx: inline strings, relationship targets written as absolute paths, the sheet
  in a file not called sheet1.xml, and a header in another column order.
"""
import zipfile

CT = '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'


def write(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            z.writestr(name, text)


write('shared.xlsx', [
    ('[Content_Types].xml', CT),
    ('xl/worksheets/sheet2.xml', f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>第二页</t></is></c></row></sheetData></worksheet>'),
    ('xl/workbook.xml', f'<workbook {NS}><sheets><sheet name="房屋" sheetId="1" r:id="rId7"/><sheet name="其他" sheetId="2" r:id="rId8"/></sheets></workbook>'),
    ('xl/_rels/workbook.xml.rels', f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     f'<Relationship Id="rId8" Type="{REL}/worksheet" Target="worksheets/sheet2.xml"/>'
     f'<Relationship Id="rId7" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
     f'<Relationship Id="rId9" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>'),
    ('xl/sharedStrings.xml', f'<sst {NS} count="5" uniqueCount="5">'
     '<si><t>楼栋</t></si><si><t>房号</t></si><si><r><t>交付</t></r><r><rPr><b/></rPr><t>日期</t></r><rPh sb="0" eb="2"><t>ジャマ</t></rPh></si>'
     '<si><t xml:space="preserve"> 张 三 </t></si><si><t>备注</t></si></sst>'),
    ('xl/worksheets/sheet1.xml', f'<worksheet {NS}><sheetData>'
     '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>4</v></c></row>'
     '<row r="2"><c r="A2"><v>3</v></c><c r="B2"><v>1801</v></c><c r="C2" s="1"><v>44211</v></c><c r="D2" t="s"><v>3</v></c></row>'
     '<row r="3"/>'
     '<row r="5"><c><v>3</v></c><c t="str"><f>B2+1</f><v>1802</v></c><c t="inlineStr"><is><t>2021/1/5</t></is></c><c r="F5" t="b"><v>1</v></c></row>'
     '</sheetData></worksheet>'),
])

write('absolute.xlsx', [
    ('[Content_Types].xml', CT),
    ('xl/workbook.xml', f'<workbook {NS}><sheets><sheet name="Sheet1" sheetId="1" r:id="R1"/></sheets></workbook>'),
    ('xl/_rels/workbook.xml.rels', f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     f'<Relationship Id="R1" Type="{REL}/worksheet" Target="/xl/worksheets/data.xml"/></Relationships>'),
    ('xl/worksheets/data.xml', f'<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>'
     '<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>房号</x:t></x:is></x:c><x:c r="B1" t="inlineStr"><x:is><x:t>楼栋</x:t></x:is></x:c></x:row>'
     '<x:row r="2"><x:c r="A2" t="inlineStr"><x:is><x:t>0101</x:t></x:is></x:c><x:c r="B2"><x:v>12.5</x:v></x:c></x:row>'
     '</x:sheetData></x:worksheet>'),
])
