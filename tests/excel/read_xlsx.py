"""Reads an XLSX file with openpyxl and prints what the writer tests check, as JSON."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter
from openpyxl.utils.escape import unescape


def value(v):
    """A cell's value as JSON can hold it: a date cell as 2026-11-06 (or 2026-11-06 08:30:15)."""
    if isinstance(v, str):
        return unescape(v)  # text as the spreadsheet programs show it
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y-%m-%d") if v.time() == datetime.time() else v.strftime("%Y-%m-%d %H:%M:%S")
    return v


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
    formats = []  # each cell's number format
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
        rows.append([[value(c.value), c.data_type] for c in row])
        formats.append([c.number_format for c in row])
    widths = {}
    column_formats = {}
    for key, dim in ws.column_dimensions.items():
        for i in range(dim.min, dim.max + 1):
            if dim.width:
                widths[get_column_letter(i)] = dim.width
            if dim.number_format != "General":
                column_formats[get_column_letter(i)] = dim.number_format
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
        "columnFormats": column_formats,
        "formats": formats,
        "headerStyles": [style(c) for c in ws[1]] if ws.max_row >= 1 else [],
        "dataStyle": style(ws.cell(row=2, column=1)),
        # every sheet's values, pane and filter, for workbooks continued over several sheets
        "perSheet": [{"name": s.title,
                      "values": [[value(c.value) for c in r] for r in s.iter_rows(min_row=1, max_row=s.max_row)],
                      "freeze": s.freeze_panes, "filter": s.auto_filter.ref}
                     for s in wb.worksheets],
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
