// The shared frame in the real window at its smallest (1120 x 700): WebKit draws digits a
// little wider than Chromium, so the houses and fee tables are checked here too, with long
// remarks and receipt numbers; and the page's language is Chinese whatever the machine's.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { assertFits, measureTables } from "../e2e/layout.mjs";
import { createFirstAdmin, startDesktop, waitFor } from "./desktop.mjs";

let d;
before(async () => {
  d = await startDesktop();
});
after(async () => {
  await d?.close();
});

const LONG =
  "临街一侧，业主长期在外地工作，钥匙交由物业前台代为保管，装修前须联系工程部确认管线走向";

// Runs `body` (an async function's source, given the App binding as A) in the window.
const inWindow = (body) =>
  d.run(`const done = arguments[arguments.length - 1];
  (async (A) => { ${body} })(window.hollenby.App).then(done, (e) => done('failed: ' + e.message))`);
const click = async (text) =>
  d.wd("POST", d.s(`/element/${await d.findText("button", text)}/click`), {});
const measure = () =>
  d.wd("POST", d.s("/execute/sync"), {
    script: `return (${measureTables})()`,
    args: [],
  });

test("at 1120 x 700 the houses and fee tables fit with every action on screen", async () => {
  await createFirstAdmin(d);
  assert.equal(
    await d.wd("POST", d.s("/execute/sync"), {
      script: "return navigator.language",
      args: [],
    }),
    "zh-CN",
  );
  const seeded = await inWindow(`
    for (let r = 1; r <= 10; r++) await A.SaveHouse({ buildingNo: '12', unitNo: '3', roomNo: String(1800 + r),
      area: 1280.5, status: '已入住', handoverDate: '2021-01-15', remark: r % 2 ? ${JSON.stringify(LONG)} : '' })
    let n = 0
    for (const room of await A.RoomOptions()) await A.SaveOwner({ houseId: room.id, name: '业主' + ++n,
      phone: '1380013800' + (n % 10), relation: '主业主', resident: true, attachments: '[]' })
    await A.GenerateReceivables({ itemId: 1, period: '2026-10', buildingNo: '' })
    const { list } = await A.ListFeeRecords({ page: 1, size: 10 })
    for (const r of list.slice(0, 5)) await A.SaveFeeRecord({ id: r.id, houseId: r.houseId, itemId: r.itemId,
      period: r.period, receivableCents: r.receivableCents, receivedCents: Math.floor(r.receivableCents / 2),
      payMethod: '现金', payDate: '2026-11-02', receiptNo: '', adjustReason: '' })
    return 'seeded'`);
  assert.equal(seeded, "seeded");
  await d.wd("POST", d.s("/window/rect"), { width: 1120, height: 700 });

  await click("房屋业主档案");
  await waitFor("the houses", async () =>
    (await d.bodyText()).includes("12栋3单元1810"),
  );
  assertFits(await measure(), "houses in the window");
  await click("物业费收缴");
  await waitFor("the ledger", async () =>
    (await d.bodyText()).includes("SF20261102"),
  );
  assertFits(await measure(), "ledger in the window");
});
