// Crash consistency: a real serve process killed with SIGKILL at random moments (also during
// start-up and its backup) while clients generate batches, take payments and save houses.
// After each kill the database must pass SQLite's integrity check, every batch must be whole
// or absent, no receipt number may repeat, every record's received amount must be the sum of
// its valid payments, every acknowledged write must be there, and every
// backup must be a complete database. HOLLENBY_CRASH_SEED replays one sequence of moments.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readdirSync, renameSync, statSync } from "node:fs";
import path from "node:path";
import { binary, freshDataDir, ok, removeDir, startServe } from "./lib.mjs";

const ROUNDS = 14;
const BUILDING_HOUSES = 12; // building 1: the houses every batch covers

// A small deterministic generator, so a failing seed can be replayed.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Reads the facts the checks need straight from the files, with the server gone.
const inspect = String.raw`
import json, os, sqlite3, sys
data = sys.argv[1]
db = sqlite3.connect(os.path.join(data, 'hollenby.db'))
out = {
  'integrity': db.execute('PRAGMA integrity_check').fetchone()[0],
  'batches': db.execute("SELECT period, count(*) FROM fee_record WHERE item_id = 1 GROUP BY period").fetchall(),
  'duplicateReceipts': db.execute("SELECT receipt_no FROM fee_record WHERE receipt_no <> '' GROUP BY receipt_no HAVING count(*) > 1").fetchall(),
  'duplicatePaymentReceipts': db.execute("SELECT receipt_no FROM payment WHERE source_fee_id = 0 GROUP BY receipt_no HAVING count(*) > 1").fetchall(),
  'outOfStep': db.execute("SELECT f.id FROM fee_record f WHERE f.received_cents <> (SELECT COALESCE(SUM(l.amount_cents), 0) FROM payment_line l JOIN payment p ON p.id = l.payment_id WHERE l.fee_id = f.id AND p.voided = 0)").fetchall(),
  'payments': db.execute("SELECT id, receipt_no FROM fee_record WHERE item_id = 2").fetchall(),
  'houses': [r[0] for r in db.execute("SELECT room_no FROM house WHERE building_no = '9'")],
  'backups': [],
}
db.close()
folder = os.path.join(data, 'backup')
for name in sorted(os.listdir(folder)):
  entry = {'name': name, 'size': os.path.getsize(os.path.join(folder, name))}
  if name.endswith('.db'):
    try:
      b = sqlite3.connect('file:' + os.path.join(folder, name) + '?mode=ro', uri=True)
      entry['check'] = b.execute('PRAGMA quick_check').fetchone()[0]
      entry['users'] = b.execute('SELECT count(*) FROM sys_user').fetchone()[0]
      b.close()
    except Exception as e:
      entry['check'] = str(e)
  out['backups'].append(entry)
print(json.dumps(out))
`;

function facts(dataDir) {
  const r = spawnSync("python3", ["-c", inspect, dataDir], {
    encoding: "utf8",
  });
  if (r.status !== 0) throw new Error("inspection failed: " + r.stderr);
  return JSON.parse(r.stdout);
}

// Periods are real days, one per call: batches from 2000, payments from 2500.
const day = (year, k) =>
  new Date(Date.UTC(year, 0, 1 + k)).toISOString().slice(0, 10);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Calls op until the process dies; acknowledged results go to `acked`.
async function client(server, next, acked, counts) {
  for (;;) {
    const [op, args, key] = next();
    let res;
    try {
      res = await fetch(`${server.origin}/api/call`, {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          "X-Hollenby-Token": server.token,
        },
        body: JSON.stringify({ op, args }),
      });
      res = await res.json();
    } catch {
      return; // the process is gone
    }
    counts.calls++;
    if (res.ok) acked.push({ key, result: res.result });
  }
}

test(
  "SIGKILL at random moments loses no acknowledged write and breaks nothing",
  { timeout: 240000 },
  async () => {
    const seed = Number(
      process.env.HOLLENBY_CRASH_SEED || Date.now() % 1000000,
    );
    const rand = random(seed);
    const dataDir = freshDataDir("hollenby-crash-");
    const started = Date.now();
    const counts = { calls: 0, kills: 0, startupKills: 0 };
    const acked = { batches: [], payments: [], houses: [] };
    let period = 0;
    let house = 0;
    try {
      const setup = await startServe({ dataDir });
      await ok(setup, "CreateFirstAdmin", "admin", "管理员", "admin123");
      await ok(setup, "SaveFeeItem", {
        name: "物业费",
        method: "按户",
        unitPriceCents: 12000,
        cycle: "月",
        enabled: true,
      });
      await ok(setup, "SaveFeeItem", {
        name: "停车费",
        method: "按户",
        unitPriceCents: 30000,
        cycle: "月",
        enabled: true,
      });
      for (let i = 1; i <= BUILDING_HOUSES; i++)
        await ok(setup, "SaveHouse", {
          buildingNo: "1",
          unitNo: "1",
          roomNo: String(100 + i),
          area: 80,
        });
      await setup.stop();

      for (let round = 0; round < ROUNDS; round++) {
        if (round % 4 === 3) {
          // Killed during start-up: schema, clean-up or the backup.
          const proc = spawn(binary, ["--serve", "--port", "0"], {
            env: { ...process.env, HOLLENBY_DATA_DIR: dataDir },
            stdio: "ignore",
          });
          await sleep(Math.floor(rand() * 40));
          proc.kill("SIGKILL");
          await new Promise((r) => proc.once("exit", r));
          counts.startupKills++;
        } else {
          const server = await startServe({ dataDir });
          await ok(server, "Login", "admin", "admin123");
          const batch = () => {
            const p = day(2000, ++period);
            return [
              "GenerateReceivables",
              [{ itemId: 1, period: p, buildingNo: "1" }],
              p,
            ];
          };
          const payment = () => {
            const p = day(2500, ++period);
            return [
              "SaveFeeRecord",
              [
                {
                  houseId: 1 + (period % BUILDING_HOUSES),
                  itemId: 2,
                  period: p,
                  receivableCents: 30000,
                  receivedCents: 30000,
                  payMethod: "现金",
                  payDate: "2026-11-06",
                },
              ],
              p,
            ];
          };
          const saveHouse = () => {
            const r = String(1000 + ++house);
            return [
              "SaveHouse",
              [{ buildingNo: "9", unitNo: "", roomNo: r, area: 50 }],
              r,
            ];
          };
          const clients = [
            client(server, batch, acked.batches, counts),
            client(server, payment, acked.payments, counts),
            client(server, payment, acked.payments, counts),
            client(server, saveHouse, acked.houses, counts),
          ];
          await sleep(50 + Math.floor(rand() * 400));
          server.proc.kill("SIGKILL");
          await Promise.all(clients);
          await new Promise((r) =>
            server.proc.exitCode !== null || server.proc.signalCode !== null
              ? r()
              : server.proc.once("exit", r),
          );
        }
        counts.kills++;

        const f = facts(dataDir);
        const where = `round ${round}, seed ${seed}`;
        assert.equal(f.integrity, "ok", where);
        for (const [p, n] of f.batches)
          assert.equal(
            n,
            BUILDING_HOUSES,
            `batch ${p} is partial (${n}): ${where}`,
          );
        const periods = new Set(f.batches.map(([p]) => p));
        for (const a of acked.batches)
          assert.ok(
            periods.has(a.key),
            `acknowledged batch ${a.key} lost: ${where}`,
          );
        assert.deepEqual(f.duplicateReceipts, [], where);
        assert.deepEqual(f.duplicatePaymentReceipts, [], where);
        assert.deepEqual(
          f.outOfStep,
          [],
          `records out of step with their payments: ${where}`,
        );
        const paid = new Map(f.payments);
        for (const a of acked.payments)
          assert.ok(
            paid.get(a.result),
            `acknowledged payment ${a.result} lost or without receipt: ${where}`,
          );
        const rooms = new Set(f.houses);
        for (const a of acked.houses)
          assert.ok(
            rooms.has(a.key),
            `acknowledged house ${a.key} lost: ${where}`,
          );
        for (const b of f.backups) {
          if (!b.name.endsWith(".db")) continue;
          assert.ok(
            b.size > 0 && b.check === "ok" && b.users === 1,
            `backup ${b.name} is not complete (${JSON.stringify(b)}): ${where}`,
          );
        }
      }
      // The last start after all the kills serves normally.
      const last = await startServe({ dataDir });
      assert.equal((await ok(last, "Bootstrap")).hasUsers, true);
      await last.stop();
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      console.log(
        `crash consistency: ${counts.kills} kills (${counts.startupKills} during start-up), ${counts.calls} calls answered, ` +
          `${acked.batches.length} batches, ${acked.payments.length} payments, ${acked.houses.length} houses acknowledged, ${seconds} s, seed ${seed}`,
      );
      assert.ok(
        acked.batches.length > 0 &&
          acked.payments.length > 0 &&
          acked.houses.length > 0,
        "every kind of write was acknowledged",
      );
    } finally {
      removeDir(dataDir);
    }
  },
);

// A backup killed half-way leaves its temporary file and journal; the next start removes
// them before its own backup, and every file of the backup folder is owner-only throughout.
test(
  "a backup killed half-way leaves nothing behind after the next start",
  { timeout: 120000 },
  async () => {
    const dataDir = freshDataDir("hollenby-crash-backup-");
    const folder = path.join(dataDir, "backup");
    const temporaries = () =>
      readdirSync(folder).filter(
        (n) => n.endsWith(".tmp") || n.endsWith(".tmp-journal"),
      );
    try {
      const setup = await startServe({ dataDir });
      await ok(setup, "CreateFirstAdmin", "admin", "管理员", "admin123");
      await setup.stop();
      // 48 MB of rows, so the start-up backup takes long enough to be cut off.
      const fill = spawnSync(
        "python3",
        [
          "-c",
          String.raw`
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE filler(b BLOB)')
db.executemany('INSERT INTO filler VALUES (randomblob(1048576))', [()] * 48)
db.commit()
`,
          path.join(dataDir, "hollenby.db"),
        ],
        { encoding: "utf8" },
      );
      assert.equal(fill.status, 0, fill.stderr);

      let cut = null;
      for (let attempt = 0; attempt < 5 && !cut; attempt++) {
        const proc = spawn(binary, ["--serve", "--port", "0"], {
          env: { ...process.env, HOLLENBY_DATA_DIR: dataDir },
          stdio: "ignore",
        });
        const exit = new Promise((r) => proc.once("exit", r));
        for (let i = 0; i < 2000 && !cut && proc.exitCode === null; i++) {
          const seen = existsSync(folder)
            ? readdirSync(folder).filter((n) => n.endsWith(".db.tmp"))
            : [];
          if (seen.length) {
            proc.kill("SIGKILL");
            cut = seen[0];
            assert.equal(
              statSync(path.join(folder, cut)).mode & 0o777,
              0o600,
              "the temporary file is owner-only",
            );
          } else {
            await sleep(2);
          }
        }
        proc.kill("SIGKILL");
        await exit;
        if (cut && !existsSync(path.join(folder, cut))) cut = null; // finished just before the kill
      }
      assert.ok(cut, "a backup was cut off half-way");
      assert.ok(temporaries().length > 0);
      const written = () =>
        readdirSync(folder).filter((n) => /^hollenby-\d{8}-\d{6}\.db$/.test(n))
          .length;
      const before = written();
      // Moved to a second no new backup can take, so what the start removes is the killed one's.
      const left = temporaries().filter((n) => n.startsWith(cut));
      const moved = left.map((n) =>
        n.replace(cut, ".hollenby-20000101-000000.db.tmp"),
      );
      left.forEach((n, i) =>
        renameSync(path.join(folder, n), path.join(folder, moved[i])),
      );

      const server = await startServe({ dataDir });
      try {
        for (const n of moved)
          assert.ok(
            !existsSync(path.join(folder, n)),
            `${n} is gone at start-up`,
          );
        for (
          let i = 0;
          i < 5000 && (written() === before || temporaries().length);
          i++
        )
          await sleep(2);
        assert.equal(written(), before + 1, "the start-up backup was written");
        assert.deepEqual(temporaries(), []);
        for (const n of readdirSync(folder))
          assert.equal(statSync(path.join(folder, n)).mode & 0o777, 0o600, n);
      } finally {
        await server.stop();
      }
    } finally {
      removeDir(dataDir);
    }
  },
);
