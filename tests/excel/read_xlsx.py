"""Reads an XLSX file with openpyxl and prints what the writer tests check, as JSON."""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter
from openpyxl.utils.escape import unescape


def colour(c):
    return c.rgb if c is not None and c.type == "rgb" else None


def style(cell):
    b = cell.border
    return {
        "bold": bool(cell.font.b),
        "size": cell.font.sz,
        "color": colour(cell.font.color),
        "fill": cell.fill.fill_type,
        "fillColor": colour(cell.fill.fgColor),
        "horizontal": cell.alignment.horizontal,
        "vertical": cell.alignment.vertical,
        "borders": [[s.style, colour(s.color)] for s in (b.left, b.right, b.top, b.bottom)],
    }


def main(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    pane = ws.sheet_view.pane
    rows = []
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
        # Text as the spreadsheet programs show it: "_xHHHH_" escapes read as their character.
        rows.append([[unescape(c.value) if isinstance(c.value, str) else c.value, c.data_type]
                     for c in row])
    widths = {}
    for key, dim in ws.column_dimensions.items():
        if dim.width:
            for i in range(dim.min, dim.max + 1):
                widths[get_column_letter(i)] = dim.width
    out = {
        "sheets": wb.sheetnames,
        "rows": rows,
        "maxRow": ws.max_row,
        "row1Height": ws.row_dimensions[1].height,
        "freeze": ws.freeze_panes,
        "activePane": pane.activePane if pane is not None else None,
        "ySplit": pane.ySplit if pane is not None else None,
        "xSplit": pane.xSplit if pane is not None else None,
        "filter": ws.auto_filter.ref,
        "widths": widths,
        "headerStyles": [style(c) for c in ws[1]] if ws.max_row >= 1 else [],
        "dataStyle": style(ws.cell(row=2, column=1)),
        # every sheet's values, pane and filter, for workbooks continued over several sheets
        "perSheet": [{"name": s.title,
                      "values": [[c.value for c in r] for r in s.iter_rows(min_row=1, max_row=s.max_row)],
                      "freeze": s.freeze_panes, "filter": s.auto_filter.ref}
                     for s in wb.worksheets],
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
