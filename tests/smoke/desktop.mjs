// The desktop window under test: its own Xvfb, a WebKitWebDriver, and one session that
// starts `hollenby --automation` on a fresh data folder.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import net from "node:net";
import {
  binary,
  exited,
  findOnPath,
  freshDataDir,
  removeDir,
} from "../e2e/lib.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export async function waitFor(what, fn, ms = 20000) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline)
      throw new Error(
        `timed out waiting for ${what}${last ? ": " + last.message : ""}`,
      );
    await new Promise((r) => setTimeout(r, 100));
  }
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Xvfb on the first free display it finds.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const proc = spawn(
      "Xvfb",
      ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
      {
        stdio: ["ignore", "ignore", "pipe", "pipe"],
      },
    );
    let text = "";
    proc.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve({ proc, display: ":" + text.trim() });
    });
    proc.on("error", reject);
    proc.on("exit", (code) => reject(new Error("Xvfb exited with " + code)));
  });
}

// Starts everything; `env(dataDir)` adds variables for the program. Call close() at the end.
export async function startDesktop({ env = () => ({}) } = {}) {
  for (const tool of ["Xvfb", "WebKitWebDriver", "xwininfo"])
    assert.ok(
      findOnPath(tool),
      `${tool} on PATH (scripts/deps.sh installs it)`,
    );
  const d = { dataDir: freshDataDir("hollenby-smoke-"), session: null };
  d.xvfb = await startXvfb();
  d.env = {
    ...process.env,
    DISPLAY: d.xvfb.display,
    GDK_BACKEND: "x11",
    LANG: "C.UTF-8",
    HOLLENBY_DATA_DIR: d.dataDir,
    ...env(d.dataDir),
  };
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  d.driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: d.env,
    stdio: "ignore",
  });

  d.wd = async (method, p, body) => {
    const res = await fetch(url + p, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok)
      throw new Error(`${method} ${p}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  d.s = (p) => `/session/${d.session}${p}`;
  d.find = async (css) =>
    (
      await d.wd("POST", d.s("/element"), { using: "css selector", value: css })
    )[ELEMENT];
  d.findText = async (tag, text) =>
    (
      await d.wd("POST", d.s("/element"), {
        using: "xpath",
        value: `//${tag}[normalize-space(.)='${text}']`,
      })
    )[ELEMENT];
  d.type = async (css, text) =>
    d.wd("POST", d.s(`/element/${await d.find(css)}/value`), { text });
  d.bodyText = () =>
    d.wd("POST", d.s("/execute/sync"), {
      script: "return document.body.innerText",
      args: [],
    });
  d.run = (script) => d.wd("POST", d.s("/execute/async"), { script, args: [] });
  // Top-level windows as the X server sees them: "name": ... WxH+X+Y lines.
  d.windows = () =>
    execFileSync("xwininfo", ["-root", "-tree"], { env: d.env })
      .toString()
      .split("\n")
      .filter((l) => /^\s+0x[0-9a-f]+ "/.test(l));
  d.endSession = async () => {
    if (!d.session) return;
    await d.wd("DELETE", d.s(""));
    d.session = null;
  };
  d.close = async () => {
    await d.endSession().catch(() => {});
    d.driver.kill("SIGTERM");
    await exited(d.driver).catch(() => {});
    d.xvfb.proc.kill("SIGTERM");
    await exited(d.xvfb.proc).catch(() => {});
    removeDir(d.dataDir);
  };

  try {
    await waitFor(
      "WebKitWebDriver",
      async () => (await d.wd("GET", "/status")).ready,
    );
    const created = await d.wd("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary, args: ["--automation"] },
        },
      },
    });
    d.session = created.sessionId;
  } catch (e) {
    await d.close();
    throw e;
  }
  return d;
}

// Signs in on a fresh data folder through the first-run form, as a person would.
export async function createFirstAdmin(d) {
  await waitFor("the first-run form", async () =>
    (await d.bodyText()).includes("创建管理员账号"),
  );
  await d.type('input[placeholder="例如：张经理"]', "张经理");
  await d.type('input[placeholder="3 至 20 位字母、数字或下划线"]', "admin");
  await d.type('input[placeholder="请输入密码"]', "secret123");
  await d.type('input[placeholder="请再次输入密码"]', "secret123");
  await d.wd(
    "POST",
    d.s(`/element/${await d.findText("button", "创建并进入系统")}/click`),
    {},
  );
  await waitFor("the shell", async () =>
    (await d.bodyText()).includes("首页看板"),
  );
}
