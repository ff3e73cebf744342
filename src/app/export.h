// The save flow shared by every export, kept apart from app.h so that only the files that
// export see the workbook writer.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"
#include "excel/writer.h"

namespace app {

class App;

// Asks for a path ("导出 Excel", suggested Sanitize(defaultName)), appends ".xlsx" when missing
// and writes the workbook, streaming rows from nextRow. The writer's column rules (money,
// dates, formula text, widths) apply to every export through it.
// Result: the saved path, or "" when the user cancelled (nothing is written then).
core::Result<std::string> saveExcel(App& app, const std::string& defaultName,
                                    const std::string& sheetName,
                                    const std::vector<std::string>& headers,
                                    const excel::RowSource& nextRow,
                                    const excel::Layout& layout = {});

// The export's filter as a one-row page: listed first, a failing filter fails before the
// dialog opens.
inline core::Query firstRowOf(core::Query q) {
  q.page = 1;
  q.size = 1;
  return q;
}

// The same for a list that has no page to ask for: its cursor's first row, read and dropped.
template <class T>
core::Status firstRowReads(core::Result<core::CursorPtr<T>> cursor) {
  if (!cursor) return std::unexpected(cursor.error());
  T row;
  if (auto more = (*cursor)->next(row); !more) return std::unexpected(more.error());
  return {};
}

// An export whose rows come from a cursor of the store (a long list read from a snapshot of
// its own): `open` runs on the first row, i.e. after the save dialog, so no connection is held
// while the user chooses a file; `toRow` fills a row from one record. A read error ends the
// rows, removes the workbook cut short, and is the result.
template <class Record, class Cursor>
core::Result<std::string> saveCursorExcel(
    App& app, const std::string& defaultName, const std::string& sheetName,
    const std::vector<std::string>& headers,
    std::function<core::Result<std::unique_ptr<Cursor>>()> open,
    std::function<void(const Record&, std::vector<excel::Cell>&)> toRow) {
  struct State {
    std::unique_ptr<Cursor> cursor;
    std::optional<core::Error> error;
    bool opened = false;
  };
  auto st = std::make_shared<State>();
  auto next = [st, open, toRow](std::vector<excel::Cell>& row) {
    if (st->error) return false;
    if (!st->opened) {
      st->opened = true;
      auto c = open();
      if (!c) {
        st->error = c.error();
        return false;
      }
      st->cursor = std::move(*c);
    }
    if (!st->cursor) return false;
    Record r;
    auto more = st->cursor->next(r);
    if (!more || !*more) {
      if (!more) st->error = more.error();
      st->cursor.reset();  // hands the connection back before the workbook is closed
      return false;
    }
    toRow(r, row);
    return true;
  };
  auto path = saveExcel(app, defaultName, sheetName, headers, next);
  st->cursor.reset();
  if (path && st->error) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    return std::unexpected(*st->error);
  }
  return path;
}

}  // namespace app
