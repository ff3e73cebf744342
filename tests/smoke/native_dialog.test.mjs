// Without scripted answers the window shows GTK's own file chooser, titled as the
// operation asks; closing the window while it is open must not hang the program.
import { after, before, test } from "node:test";
import { existsSync } from "node:fs";
import path from "node:path";
import { createFirstAdmin, startDesktop, waitFor } from "./desktop.mjs";

let d;
before(async () => {
  d = await startDesktop();
});
after(async () => {
  await d?.close();
});

test("the save dialog is native, and closing the window cancels it", async () => {
  await createFirstAdmin(d);
  await d.wd("POST", d.s("/execute/sync"), {
    script: "window.hollenby.App.ExportFeeItems(); return 1",
    args: [],
  });
  await waitFor("the save dialog", async () =>
    d.windows().some((l) => l.includes('"导出 Excel"')),
  );

  await d.endSession();
  await waitFor(
    "every window to close",
    async () =>
      !d
        .windows()
        .some(
          (l) => l.includes('"导出 Excel"') || l.includes('"筑邻 Hollenby"'),
        ),
  );
  await waitFor(
    "the database to close",
    async () => !existsSync(path.join(d.dataDir, "hollenby.db-wal")),
  );
});
