/*
 * Writes workbooks whose parts are generated while libzip compresses them, so memory use does not
 * grow with the unpacked size. WriteXlsxParts queues the fixed workbook and relationship parts and
 * then the caller's, each wrapped by add() in a zip source backed by a Stream. Nothing is
 * generated until zip_close, which pulls the bytes through streamCallback. Each Stream is on the
 * heap because it has to outlive add(), and it is deleted when libzip frees its source.
 */
#include "support/xlsx_bomb.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace testing_support {

namespace {

constexpr const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Targets are relative to xl/, so they must agree with the names in SheetPart and StringsPart.
// rId1 is the id by which the workbook refers to its sheet.
constexpr const char* kRels =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";

// Streams one part to libzip: the head, the unit `repeat` times, the tail.
struct Stream {
  XlsxPart part;
  int64_t at = 0;  // bytes handed out so far

  // With a head of 10 bytes, a unit of 4 repeated 3 times and a tail of 5 this is 27. The sizes
  // are widened to 64 bits before multiplying, as the product may run to gigabytes.
  int64_t total() const {
    return static_cast<int64_t>(part.head.size()) +
           static_cast<int64_t>(part.unit.size()) * part.repeat +
           static_cast<int64_t>(part.tail.size());
  }
  // Copies bytes [at, at + n) of the part, a segment at a time.
  int64_t read(char* out, int64_t n) {
    // Cuts the request to what is left; at the end that is 0, which libzip takes as end of data.
    n = std::min(n, total() - at);
    const int64_t h = static_cast<int64_t>(part.head.size());
    const int64_t u = static_cast<int64_t>(part.unit.size());
    const int64_t body = u * part.repeat;
    // Each round copies up to the end of the current segment or of the buffer. With the sizes
    // above, position 17 lies in the body at offset (17 - 10) % 4 = 3, so one byte is copied and
    // the next round starts a new unit. An empty unit makes the body 0 long, so the modulo by zero
    // is never reached.
    for (int64_t done = 0; done < n;) {
      int64_t i = at + done, len = 0;
      const char* from = nullptr;
      if (i < h) {
        from = part.head.data() + i, len = h - i;
      } else if (i < h + body) {
        int64_t off = (i - h) % u;
        from = part.unit.data() + off, len = u - off;
      } else {
        from = part.tail.data() + (i - h - body),
        len = h + body + static_cast<int64_t>(part.tail.size()) - i;
      }
      len = std::min(len, n - done);
      std::memcpy(out + done, from, static_cast<size_t>(len));
      done += len;
    }
    at += n;
    return n;
  }
};

zip_int64_t streamCallback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<Stream*>(user);
  switch (cmd) {
    // Rewinds, so a source that is opened again starts from the first byte.
    case ZIP_SOURCE_OPEN: s->at = 0; return 0;
    case ZIP_SOURCE_READ: return s->read(static_cast<char*>(data), static_cast<int64_t>(len));
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(s->total());
      // libzip looks only at fields flagged as valid, so the size would be ignored without this.
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    // The one place a Stream is deleted once a source owns it.
    case ZIP_SOURCE_FREE: delete s; return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

bool add(zip_t* za, XlsxPart part, int level) {
  // Copied first, because the part and its name are moved into the Stream on the next line.
  std::string name = part.name;
  auto* s = new Stream{std::move(part)};
  zip_source_t* src = zip_source_function(za, streamCallback, s);
  if (!src) {
    // No source was made, so no FREE will come and the Stream is deleted by hand.
    delete s;
    return false;
  }
  // On success the archive owns the source. On failure it is still ours, and freeing it deletes
  // the Stream through the callback. OVERWRITE lets a later part replace an earlier one of the
  // same name, so a caller can supply its own workbook part.
  zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE);
  if (idx < 0) {
    zip_source_free(src);
    return false;
  }
  return zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                                  static_cast<zip_uint32_t>(level)) == 0;
}

}  // namespace

XlsxPart SheetPart(std::string head, std::string unit, int64_t repeat, std::string tail) {
  return {
      "xl/worksheets/sheet1.xml",
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
          head,
      std::move(unit), repeat, tail + "</sheetData></worksheet>"};
}

XlsxPart StringsPart(std::string head, std::string unit, int64_t repeat, std::string tail) {
  return {"xl/sharedStrings.xml",
          R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + head,
          std::move(unit), repeat, tail + "</sst>"};
}

bool WriteXlsxParts(const std::string& path, const std::vector<XlsxPart>& parts, int level) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return false;
  bool ok = add(za, {"xl/workbook.xml", kWorkbook, "", 0, ""}, level) &&
            add(za, {"xl/_rels/workbook.xml.rels", kRels, "", 0, ""}, level);
  // After the first failure the remaining parts are skipped, as ok is tested before add() is
  // called.
  for (const auto& p : parts) ok = ok && add(za, p, level);
  if (!ok) {
    // Drops the archive and its queued sources without writing a file.
    zip_discard(za);
    return false;
  }
  // The parts are read, compressed and written here, so a full disk shows up only in this result.
  return zip_close(za) == 0;
}

}  // namespace testing_support
