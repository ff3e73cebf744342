// The real desktop window, driven through WebKitWebDriver under an Xvfb this test starts
// and stops itself: first-run sign-in, the window's title and size, a screenshot of the
// shell, the bridge's answers and the scripted dialogs of --automation.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { root } from "../e2e/lib.mjs";
import { createFirstAdmin, startDesktop, waitFor } from "./desktop.mjs";
import { decodePng } from "./png.mjs";

let d;
const answers = (dataDir) => path.join(dataDir, "dialog-answers");
before(async () => {
  d = await startDesktop({
    env: (dataDir) => ({ HOLLENBY_DIALOG_ANSWERS: answers(dataDir) }),
  });
});
after(async () => {
  await d?.close();
});

test("first run signs in and shows the shell in a 1280 x 820 window", async () => {
  await createFirstAdmin(d);
  assert.equal(await d.wd("GET", d.s("/title")), "筑邻 Hollenby");
  const rect = await d.wd("GET", d.s("/window/rect"));
  assert.deepEqual([rect.width, rect.height], [1280, 820]);

  // The native window as the X server sees it: its title and its size.
  const own = d.windows().filter((l) => l.includes('"筑邻 Hollenby"'));
  assert.equal(own.length, 1, d.windows().join("\n"));
  assert.match(own[0], /\s1280x820\+/);

  const png = Buffer.from(await d.wd("GET", d.s("/screenshot")), "base64");
  const outDir = path.join(
    process.env.HOLLENBY_SMOKE_OUT || path.join(root, "build"),
    "smoke",
  );
  if (existsSync(path.dirname(outDir))) {
    mkdirSync(outDir, { recursive: true });
    writeFileSync(path.join(outDir, "shell.png"), png);
  }
  const shot = decodePng(png);
  assert.deepEqual([shot.width, shot.height], [1280, 820]);
  const near = (actual, hex, where) => {
    const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    assert.ok(
      actual.every((v, i) => Math.abs(v - want[i]) <= 3),
      `${where}: ${actual} vs ${hex}`,
    );
  };
  near(shot.at(640, 2), "#ffffff", "header");
  near(shot.at(8, 500), "#e9ebef", "sidebar");
  near(shot.at(244, 600), "#f4f6f9", "main region"); // its padding, left of the page's cards
  near(shot.at(640, 818), "#ffffff", "footer");
});

test("every desktop call is answered, and dialogs answer from the script", async () => {
  writeFileSync(answers(d.dataDir), `${path.join(d.dataDir, "fee-items")}\n\n`);
  const outcome = await d.run(`const done = arguments[arguments.length - 1];
    const h = window.webkit.messageHandlers.hollenby;
    const App = window.hollenby.App;
    const why = (p) => p.then((r) => ['resolved', r], (e) => [e instanceof Error ? 'Error' : 'other', e.message]);
    Promise.all([
      h.postMessage(JSON.stringify({ op: 'NoSuchOperation', args: [] })),
      h.postMessage('not json'),
      h.postMessage(42),
      why(App.ListUsers({ page: 1, size: 20 }).then((r) => r.total)),
      why(App.ListUsers('not a query')),
      // One after the other: concurrent calls would race for the answers' order.
      why(App.ExportFeeItems()).then(async (first) => [first, await why(App.ExportFeeItems())]),
    ]).then((r) => done([...r.slice(0, 5), ...r[5]]), (e) => done('failed: ' + e));`);
  assert.equal(JSON.parse(outcome[0]).error, "未知的操作：NoSuchOperation");
  assert.equal(JSON.parse(outcome[1]).ok, false);
  assert.equal(JSON.parse(outcome[2]).ok, false);
  assert.deepEqual(outcome[3], ["resolved", 1]);
  assert.equal(outcome[4][0], "Error");
  assert.equal(outcome[4][1], "查询条件应为一组内容");
  const saved = path.join(d.dataDir, "fee-items.xlsx");
  assert.deepEqual(
    outcome.slice(5),
    [
      ["resolved", saved],
      ["resolved", ""],
    ],
    "a path, then an empty line: cancel",
  );
  assert.equal(readFileSync(saved).subarray(0, 2).toString(), "PK");
});

test("closing the window runs the shut-down hook", async () => {
  await d.endSession();
  // The window is gone and the database was closed: no write-ahead log is left behind.
  await waitFor(
    "the window to close",
    async () => !d.windows().some((l) => l.includes('"筑邻 Hollenby"')),
  );
  await waitFor(
    "the database to close",
    async () => !existsSync(path.join(d.dataDir, "hollenby.db-wal")),
  );
  assert.ok(existsSync(path.join(d.dataDir, "hollenby.db")));
});
