/*
 * Rewrites SQL written for SQLite into PostgreSQL's. Translate handles statements and
 * TranslateTable the column types and clauses of table definitions; both scan left to right, copy
 * quoted text untouched and replace whole words. Some translated text relies on what Prelude sets
 * up, such as sqlite_int and the citext type, so its statements must run first. The two trigger
 * builders take the same three parts and wrap them for either engine, the PostgreSQL one passing
 * the body through Translate.
 */
#include "core/pg_dialect.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace core::sql::pg {

namespace {

bool wordChar(char ch) {
  // The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
}

bool sameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Where the quoted text starting at i ('...' or "...", the quote doubled inside) ends.
size_t quotedEnd(std::string_view s, size_t i) {
  const char q = s[i];
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != q) continue;
    // A doubled quote is a literal one, so both are stepped over: 'it''s' ends at 7, not at 4.
    // Text that is never closed runs to the end.
    if (j + 1 < s.size() && s[j + 1] == q) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return s.size();
}

// Where the parenthesis opened at i closes (just past it).
size_t closingParen(std::string_view s, size_t i) {
  // The character at i must be the opening parenthesis, which brings the depth to 1. Quoted text
  // is skipped, so the parenthesis in CAST(')' AS TEXT) does not close anything.
  int depth = 0;
  for (size_t j = i; j < s.size();) {
    char ch = s[j];
    if (ch == '\'' || ch == '"') {
      j = quotedEnd(s, j);
      continue;
    }
    if (ch == '(') ++depth;
    if (ch == ')' && --depth == 0) return j + 1;
    ++j;
  }
  return s.size();
}

// Holds the state of one statement. It lives in members because run calls itself for the inside of
// a CAST, and the placeholder numbers must carry on through it: ?, CAST(? AS INTEGER), ? become
// $1, sqlite_int($2), $3.
class Translator {
 public:
  std::string run(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    for (size_t i = 0; i < s.size();) {
      char ch = s[i];
      if (ch == '\'' || ch == '"') {
        size_t end = quotedEnd(s, i);
        out.append(s.substr(i, end - i));
        i = end;
      } else if (ch == '$' && i + 1 < s.size() && s[i + 1] == '$') {
        // A function body, as written for PostgreSQL already.
        size_t end = s.find("$$", i + 2);
        end = end == std::string_view::npos ? s.size() : end + 2;
        out.append(s.substr(i, end - i));
        i = end;
      } else if (ch == '-' && i + 1 < s.size() && s[i + 1] == '-') {
        // Comments are copied whole, or a question mark or an apostrophe in one would be read as a
        // placeholder or an opening quote.
        size_t end = s.find('\n', i);
        if (end == std::string_view::npos) end = s.size();
        out.append(s.substr(i, end - i));
        i = end;
      } else if (ch == '?') {
        size_t j = i + 1;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        // A numbered placeholder keeps its number and a bare one takes the next above the highest
        // so far, as in SQLite: ?3 then ? become $3 and $4.
        int n = j > i + 1 ? std::stoi(std::string(s.substr(i + 1, j - i - 1))) : ++next_;
        next_ = std::max(next_, n);
        // The highest number, not the count of placeholders: ?1 used twice needs one value.
        params = std::max(params, n);
        out += '$' + std::to_string(n);
        // PostgreSQL takes a backslash in a pattern as an escape and SQLite does not; the empty
        // ESCAPE turns that off.
        if (likePattern_) out += " ESCAPE ''";
        likePattern_ = false;
        i = j;
      } else if (wordChar(ch) && (i == 0 || !wordChar(s[i - 1]))) {
        size_t j = i;
        while (j < s.size() && wordChar(s[j])) ++j;
        std::string_view word = s.substr(i, j - i);
        i = j;
        if (sameWord(word, "LIKE")) {
          // SQLite's LIKE ignores ASCII case, PostgreSQL's does not.
          out += "ILIKE";
          size_t next = s.find_first_not_of(' ', i);
          likePattern_ = next != std::string_view::npos && s[next] == '?';
        } else if (sameWord(word, "CROSS") && s.substr(i).starts_with(" JOIN")) {
          // CROSS and the blank after it are dropped because PostgreSQL allows no ON after CROSS
          // JOIN.
          i += 1;  // SQLite's CROSS JOIN ... ON: an inner join in the order written
        } else if (sameWord(word, "rowid")) {
          // ctid also tells a table's rows apart, but it is a row's physical place, not an
          // integer, and an UPDATE changes it, so it must not be stored.
          out += "ctid";
        } else if (sameWord(word, "CAST") && i < s.size() && s[i] == '(') {
          size_t end = closingParen(s, i);
          // The end lies just past the closing parenthesis, so taking off 2 leaves out both:
          // CAST(x AS INTEGER) has i 4 and end 18, which gives the 12 characters of x AS INTEGER.
          std::string_view inner = s.substr(i + 1, end - i - 2);
          constexpr std::string_view kAsInteger = " AS INTEGER";
          if (inner.size() > kAsInteger.size() &&
              sameWord(inner.substr(inner.size() - kAsInteger.size()), kAsInteger)) {
            // PostgreSQL's own cast raises an error on text such as A, where sqlite_int gives 0.
            out += "sqlite_int(" + run(inner.substr(0, inner.size() - kAsInteger.size())) + ")";
          } else {
            out += "CAST(" + run(inner) + ")";
          }
          i = end;
        } else {
          out.append(word);
        }
      } else {
        out += ch;
        ++i;
      }
    }
    return out;
  }
  int params = 0;

 private:
  int next_ = 0;
  bool likePattern_ = false;  // the placeholder next is a LIKE pattern
};

}  // namespace

Translated Translate(std::string_view sqlite) {
  // A new Translator for each call starts the numbering at $1; params holds its final value only
  // once run has returned.
  Translator t;
  std::string sql = t.run(sqlite);
  return {std::move(sql), t.params};
}

std::string TranslateTable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    char ch = s[i];
    if (ch == '\'' || ch == '"') {
      size_t end = quotedEnd(s, i);
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (!wordChar(ch) || (i > 0 && wordChar(s[i - 1]))) {
      out += ch;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && wordChar(s[j])) ++j;
    std::string_view word = s.substr(i, j - i);
    i = j;
    if (sameWord(word, "INTEGER")) {
      // SQLite integers hold 64 bits, PostgreSQL's INTEGER only 32.
      out += "BIGINT";
    } else if (sameWord(word, "REAL")) {
      // PostgreSQL's REAL has 4 bytes, SQLite's 8.
      out += "DOUBLE PRECISION";
    } else if (sameWord(word, "TEXT")) {
      // A NOCASE column (to the end of its line) compares with ASCII case folded.
      size_t lineEnd = s.find_first_of(",\n", i);
      // Looks ahead without moving i, so TEXT NOT NULL COLLATE NOCASE becomes CITEXT here and the
      // COLLATE branch removes the clause later. The C collation orders by bytes, as SQLite does
      // by default.
      std::string_view rest = s.substr(i, lineEnd == std::string_view::npos ? s.npos : lineEnd - i);
      out += rest.find("COLLATE NOCASE") != std::string_view::npos ? "CITEXT COLLATE \"C\""
                                                                   : "TEXT COLLATE \"C\"";
    } else if (sameWord(word, "COLLATE") && s.substr(i).starts_with(" NOCASE")) {
      // Skips the 7 characters of the blank and NOCASE, then takes back the blanks already written
      // before COLLATE.
      i += 7;
      while (!out.empty() && out.back() == ' ') out.pop_back();
    } else if (sameWord(word, "AUTOINCREMENT")) {
      // BY DEFAULT still lets an INSERT give its own id, though such an id does not advance the
      // sequence.
      out += "GENERATED BY DEFAULT AS IDENTITY";
    } else if (sameWord(word, "WITHOUT") && s.substr(i).starts_with(" ROWID")) {
      i += 6;
      while (!out.empty() && out.back() == ' ') out.pop_back();
    } else if (sameWord(word, "datetime") && s.substr(i).starts_with("('now','localtime')")) {
      i += 19;
      // Gives the same text form as SQLite, but in the session's time zone and fixed at the start
      // of the transaction.
      out += "to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')";
    } else {
      out.append(word);
    }
  }
  return out;
}

// Every statement can be run again on a database that already has these objects. The list is built
// once, so the reference stays valid.
const std::vector<std::string>& Prelude() {
  static const std::vector<std::string> statements = {
      "CREATE EXTENSION IF NOT EXISTS citext",
      // CAST(text AS INTEGER) as SQLite reads it: leading blanks, a sign and digits, clamped
      // to 64 bits; 0 when no digit leads ("A", "", "-").
      R"(CREATE OR REPLACE FUNCTION sqlite_int(t text) RETURNS bigint
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT CASE WHEN m IS NULL THEN 0
  WHEN m::numeric > 9223372036854775807 THEN 9223372036854775807
  WHEN m::numeric < -9223372036854775808 THEN -9223372036854775808
  ELSE m::bigint END
FROM (SELECT substring(t FROM '^[ \t\n\r\f\v]*([+-]?[0-9]+)') AS m) s $$)",
      R"(CREATE OR REPLACE FUNCTION instr(a text, b text) RETURNS bigint
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT strpos(a, b)::bigint $$)",
      // Seconds since 1970 of a date or date-time text read as UTC; NULL for any other text.
      // Unsafe in parallel plans, as every function with an EXCEPTION block: a parallel
      // worker may not start the subtransaction it needs.
      R"(CREATE OR REPLACE FUNCTION unixepoch(t text) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL UNSAFE AS $$
BEGIN
  IF t !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}([ T][0-9]{2}:[0-9]{2}(:[0-9]{2}(\.[0-9]+)?)?)?$' THEN
    RETURN NULL;
  END IF;
  RETURN floor(extract(epoch FROM t::timestamp))::bigint;
EXCEPTION WHEN others THEN RETURN NULL;
END $$)",
      R"(CREATE OR REPLACE FUNCTION json_valid(t text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE PARALLEL UNSAFE AS $$
BEGIN
  IF t IS NULL THEN RETURN NULL; END IF;
  PERFORM t::json;
  RETURN true;
EXCEPTION WHEN others THEN RETURN false;
END $$)",
      // The values of a JSON array's elements (or an object's members, or a scalar itself),
      // strings as their text.
      R"(CREATE OR REPLACE FUNCTION json_each(t text) RETURNS TABLE(value text)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
#variable_conflict use_column
DECLARE j json := t::json;
BEGIN
  IF json_typeof(j) = 'array' THEN
    RETURN QUERY SELECT e FROM json_array_elements_text(j) e;
  ELSIF json_typeof(j) = 'object' THEN
    RETURN QUERY SELECT e.value FROM json_each_text(j) e;
  ELSE
    RETURN QUERY SELECT j #>> '{}';
  END IF;
END $$)",
  };
  return statements;
}

// The body must end with its own semicolon, as END follows directly. A trigger that already exists
// keeps its old body, while PostgresTrigger replaces it.
std::string SqliteTrigger(std::string_view name, std::string_view when, std::string_view body) {
  return fmt::format("CREATE TRIGGER IF NOT EXISTS {} {} BEGIN {} END", name, when, body);
}

// A PostgreSQL trigger can only call a function, so that is created first, in the same text: two
// commands, which a prepared statement would not take. RETURN NULL suits an AFTER trigger, where
// the result is ignored; in a BEFORE trigger it would cancel the row's change. The body must not
// contain $$, which would end the function early.
std::string PostgresTrigger(std::string_view name, std::string_view when, std::string_view body) {
  return fmt::format(
      "CREATE OR REPLACE FUNCTION {0}_fn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN {2} "
      "RETURN NULL; END $$; CREATE OR REPLACE TRIGGER {0} {1} FOR EACH ROW EXECUTE FUNCTION "
      "{0}_fn()",
      name, when, Translate(body).sql);
}

}  // namespace core::sql::pg
