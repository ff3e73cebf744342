// Shared helpers of the UI and serve-mode tests: start `hollenby --serve` on a fresh data
// folder, call its API, and launch the system's Chromium through playwright-core.
import { execFileSync, spawn } from "node:child_process";
import { after, before } from "node:test";
import { createRequire } from "node:module";
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { crc32, deflateSync } from "node:zlib";

export const root = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
export const binary =
  process.env.HOLLENBY_BIN || path.join(root, "build", "hollenby");

export const SERVE_LINE =
  /^Hollenby serving at http:\/\/127\.0\.0\.1:(\d+)\/#token=([A-Za-z0-9_-]{43})$/;

export function freshDataDir(prefix = "hollenby-e2e-") {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// Resolves with the exit code once `proc` has ended, or rejects after `ms`.
export function exited(proc, ms = 15000) {
  if (proc.exitCode !== null || proc.signalCode !== null)
    return Promise.resolve(proc.exitCode);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`process ${proc.pid} did not exit`)),
      ms,
    );
    proc.once("exit", (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

// Runs hollenby to its end (for start-up errors); resolves {code, stdout, stderr}. An env
// value of null removes that variable.
export function runToEnd(args, env = {}) {
  const merged = { ...process.env, ...env };
  for (const [k, v] of Object.entries(env)) if (v === null) delete merged[k];
  return new Promise((resolve, reject) => {
    const proc = spawn(binary, args, {
      env: merged,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let stdout = "";
    let stderr = "";
    proc.stdout.on("data", (d) => {
      stdout += d;
    });
    proc.stderr.on("data", (d) => {
      stderr += d;
    });
    proc.on("error", reject);
    proc.on("close", (code) => resolve({ code, stdout, stderr }));
  });
}

// Starts `hollenby --serve --port 0` and waits for its one address line.
export async function startServe({ dataDir, env = {} } = {}) {
  const proc = spawn(binary, ["--serve", "--port", "0"], {
    env: { ...process.env, HOLLENBY_DATA_DIR: dataDir, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const out = { stdout: "", stderr: "" };
  proc.stderr.on("data", (d) => {
    out.stderr += d;
  });
  const line = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error("no serve line; stderr: " + out.stderr)),
      20000,
    );
    proc.stdout.on("data", (d) => {
      out.stdout += d;
      const nl = out.stdout.indexOf("\n");
      if (nl >= 0) {
        clearTimeout(timer);
        resolve(out.stdout.slice(0, nl));
      }
    });
    proc.on("exit", (code) =>
      reject(new Error(`hollenby exited with ${code}: ${out.stderr}`)),
    );
  });
  const m = SERVE_LINE.exec(line);
  if (!m) throw new Error("unexpected serve line: " + line);
  const port = Number(m[1]);
  const server = {
    proc,
    line,
    port,
    token: m[2],
    out,
    origin: `http://127.0.0.1:${port}`,
    url: line.slice("Hollenby serving at ".length),
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null)
        proc.kill("SIGTERM");
      return exited(proc);
    },
  };
  return server;
}

// A served data folder for the enclosing describe (node:test hooks): before all, a fresh
// folder with `hollenby --serve` on it, then `setup(server, dataDir)`; after all, the server
// stopped and the folder removed. A test reads the fields when it runs:
// `const { server, dataDir } = served`.
export function servedFolder({ prefix, setup } = {}) {
  const served = { server: null, dataDir: "" };
  before(async () => {
    served.dataDir = freshDataDir(prefix);
    served.server = await startServe({ dataDir: served.dataDir });
    await setup?.(served.server, served.dataDir);
  });
  after(async () => {
    await served.server?.stop();
    removeDir(served.dataDir);
  });
  return served;
}

// One operation through the serve API; resolves the parsed envelope.
export async function call(server, op, args = [], headers = {}) {
  const res = await fetch(`${server.origin}/api/call`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      "X-Hollenby-Token": server.token,
      ...headers,
    },
    body: JSON.stringify({ op, args }),
  });
  return { status: res.status, body: await res.json() };
}

// An operation that must succeed; resolves its result.
export async function ok(server, op, ...args) {
  const { status, body } = await call(server, op, args);
  if (status !== 200 || !body.ok)
    throw new Error(`${op} failed: ${status} ${JSON.stringify(body)}`);
  return body.result;
}

export function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    if (!dir) continue;
    const candidate = path.join(dir, name);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // keep looking
    }
  }
  return null;
}

// Chromium from PATH, headless; the sandbox is only given up when running as root.
export async function launchChromium() {
  const executablePath = findOnPath("chromium");
  if (!executablePath) throw new Error("chromium not found on PATH");
  const require = createRequire(path.join(root, "frontend", "package.json"));
  const { chromium } = require("playwright-core");
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  return chromium.launch({ executablePath, headless: true, args });
}

const PYTHON = "/usr/bin/python3";

// Rows of one statement on the live database (write-ahead log: reading beside the server is
// fine); a write is committed.
export function dbRows(dataDir, query, ...params) {
  const script =
    "import json,sqlite3,sys\n" +
    "c=sqlite3.connect(sys.argv[1])\n" +
    "r=c.execute(sys.argv[2],json.loads(sys.argv[3])).fetchall()\n" +
    "c.commit()\n" +
    "print(json.dumps(r,ensure_ascii=False))";
  const out = execFileSync(PYTHON, [
    "-c",
    script,
    path.join(dataDir, "hollenby.db"),
    query,
    JSON.stringify(params),
  ]);
  return JSON.parse(out.toString());
}

// The cell values of a saved workbook's rows, read back with openpyxl.
export function readWorkbook(file) {
  const out = execFileSync(PYTHON, [
    path.join(root, "tests/excel/read_xlsx.py"),
    file,
  ]);
  return JSON.parse(out.toString()).rows.map((row) =>
    row.map(([value]) => value),
  );
}

// A small solid-colour PNG, so thumbnails and previews have something to draw.
export function png(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "latin1");
    data.copy(out, 8);
    out.writeUInt32BE(
      crc32(Buffer.concat([Buffer.from(type, "latin1"), data])),
      8 + data.length,
    );
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const line = Buffer.concat([
    Buffer.from([0]),
    Buffer.from(Array(width).fill([r, g, b]).flat()),
  ]);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(Array(height).fill(line)))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Money and dates as the pages write them.
export const amount = (cents) =>
  (cents / 100).toLocaleString("zh-CN", {
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  });
export const yuan = (cents) => "¥" + amount(cents);

const pad = (n) => String(n).padStart(2, "0");
export const dateText = (d) =>
  `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
// Today moved by `days` or `months`, on the real clock (the server's).
export const dayOffset = (days) => {
  const d = new Date();
  return dateText(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days));
};
export const monthsOn = (months) => {
  const d = new Date();
  return dateText(
    new Date(d.getFullYear(), d.getMonth() + months, d.getDate()),
  );
};
