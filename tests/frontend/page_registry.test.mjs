// The front end's page registry (frontend/src/pages/index.js) against the back end's pages
// (src/core/access.cpp, printed by tests/tools/page_keys.cpp). The role tables live only in
// the back end, which sends each user's pages at sign-in; what can still drift is a page
// the back end grants that has no entry (a sidebar item that never shows) or an entry the
// back end never names (a page nobody can open), and the label the account page offers for
// a grant against the sidebar's title.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { pages } from "../../frontend/src/pages/index.js";

const program = process.env.HOLLENBY_PAGE_KEYS;
if (!program) throw new Error("HOLLENBY_PAGE_KEYS names the page_keys program");
const backEnd = JSON.parse(execFileSync(program, { encoding: "utf8" }));

test("every page key the back end names has an entry, and the reverse, in one order", () => {
  const keys = pages.map((p) => p.key);
  for (const key of backEnd.pageKeys)
    assert.ok(keys.includes(key), `${key} has no registry entry`);
  for (const key of keys)
    assert.ok(backEnd.pageKeys.includes(key), `${key} is not a back-end page`);
  assert.deepEqual(keys, backEnd.pageKeys);
});

test("a grantable page's label is its sidebar title", () => {
  for (const [key, label] of Object.entries(backEnd.labels))
    assert.equal(pages.find((p) => p.key === key)?.title, label, key);
});
