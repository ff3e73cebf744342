// The front end's page tables (frontend/src/state.js) against the back end's
// (src/core/access.cpp, printed by tests/tools/access_tables.cpp): the same roles and page
// keys, and for every role the same pages to open and to write, as canView and canEdit
// answer them. The back end refuses what the UI would not offer, so a drift shows either
// as a control that fails or as a page the user could have had.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  canEdit,
  canView,
  editablePageTable,
  pageKeys,
  rolePageTable,
  uiState,
} from "../../frontend/src/state.js";

const program = process.env.HOLLENBY_ACCESS_TABLES;
if (!program)
  throw new Error("HOLLENBY_ACCESS_TABLES names the access_tables program");
const backEnd = (perms) =>
  JSON.parse(execFileSync(program, [perms], { encoding: "utf8" }));

function frontEnd(role, perms) {
  uiState.user = { id: 1, username: "u", name: "u", role, perms };
  const read = pageKeys.filter((p) => canView(p));
  const write = pageKeys.filter((p) => canEdit(p));
  uiState.user = null;
  return { read, write };
}

test("the same roles and page keys, in the same order", () => {
  const tables = backEnd("");
  assert.deepEqual(pageKeys, tables.pageKeys);
  assert.deepEqual(Object.keys(rolePageTable), tables.roles);
  assert.deepEqual(Object.keys(editablePageTable), tables.roles);
});

// Blank perms, every page key with blanks and an unknown key, and a partial grant.
for (const perms of [
  "",
  " dashboard, houses,fees ,parking,workorder,visitor,ledger,notice,report,users,settings,logs",
  "houses, fees,bogus",
]) {
  test(`every role opens and writes the same pages with perms "${perms}"`, () => {
    const tables = backEnd(perms);
    for (const role of Object.keys(tables.read)) {
      const mine = frontEnd(role, perms);
      assert.deepEqual(mine.read, tables.read[role], `pages ${role} may open`);
      assert.deepEqual(
        mine.write,
        tables.write[role],
        `pages ${role} may write`,
      );
    }
  });
}
