// Row sources for the XLSX writer built from lists the store already returned.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "excel/writer.h"

namespace app {

// A money column's cell: cents as yuan, a number (12345 -> 123.45).
inline double yuanCell(int64_t cents) {
  return static_cast<double>(cents) / 100.0;
}

// Hands out the rows of a list read in full, one per call; toRow(item, row) fills a row.
template <class T, class F>
excel::RowSource rowsOf(std::vector<T> list, F toRow) {
  auto items = std::make_shared<std::vector<T>>(std::move(list));
  auto next = std::make_shared<size_t>(0);
  return [items, next, toRow](std::vector<excel::Cell>& row) {
    if (*next >= items->size()) return false;
    toRow((*items)[(*next)++], row);
    return true;
  };
}

}  // namespace app
