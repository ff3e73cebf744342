// Serve mode's guard: token on /api/, Host check, no CORS, loopback only, and the one
// address line. Raw HTTP so the headers are exactly what a hostile client would send.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import {
  call,
  freshDataDir,
  launchChromium,
  ok,
  removeDir,
  runToEnd,
  servedFolder,
  startServe,
} from "./lib.mjs";

// A request with full control of the headers (fetch forbids setting Host).
// A Host of null sends no Host header at all.
function raw(port, { method = "GET", path: p = "/", headers = {}, body } = {}) {
  const setHost = headers.Host !== null;
  if (!setHost)
    headers = Object.fromEntries(
      Object.entries(headers).filter(([k]) => k !== "Host"),
    );
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: "127.0.0.1", port, method, path: p, headers, setHost },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (d) => {
          text += d;
        });
        res.on("end", () =>
          resolve({ status: res.statusCode, headers: res.headers, text }),
        );
      },
    );
    req.on("error", reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const noCors = (headers) =>
  assert.deepEqual(
    Object.keys(headers).filter((h) => h.startsWith("access-control-")),
    [],
  );

describe("serve mode", () => {
  const served = servedFolder();

  test("answers calls with the right token in the envelope", async () => {
    const { server, dataDir } = served;
    const boot = await call(server, "Bootstrap");
    assert.equal(boot.status, 200);
    assert.equal(boot.body.ok, true);
    assert.equal(boot.body.result.hasUsers, false);
    assert.equal(boot.body.result.dataDir, dataDir);

    const unknown = await call(server, "NoSuchOperation");
    assert.equal(unknown.status, 200);
    assert.equal(unknown.body.ok, false);
    assert.match(unknown.body.error, /NoSuchOperation/);

    const guarded = await call(server, "ListUsers", [{ page: 1, size: 20 }]);
    assert.deepEqual(guarded.body, {
      ok: false,
      error: "登录状态已失效，请重新登录",
      code: "Invalid",
    });
  });

  test("refuses /api/ without the right token and runs nothing", async () => {
    const { server } = served;
    const body = JSON.stringify({
      op: "CreateFirstAdmin",
      args: ["admin", "管理员", "secret123"],
    });
    const cases = [
      { name: "no token", headers: {} },
      { name: "wrong token", headers: { "X-Hollenby-Token": "A".repeat(43) } },
      {
        name: "token prefix",
        headers: { "X-Hollenby-Token": server.token.slice(0, 42) },
      },
      {
        name: "token in query only",
        headers: {},
        query: `?token=${server.token}`,
      },
    ];
    for (const c of cases) {
      for (const endpoint of ["/api/call", "/api/upload", "/api/nothing"]) {
        const res = await raw(server.port, {
          method: "POST",
          path: endpoint + (c.query ?? ""),
          headers: {
            Host: `127.0.0.1:${server.port}`,
            "Content-Type": "application/json",
            ...c.headers,
          },
          body,
        });
        assert.equal(res.status, 401, `${c.name} ${endpoint}`);
        noCors(res.headers);
      }
    }
    const boot = await ok(server, "Bootstrap");
    assert.equal(boot.hasUsers, false, "no account was created");
  });

  test("refuses a foreign Host header, also with the token", async () => {
    const { server } = served;
    const port = server.port;
    const refused = [
      "evil.example",
      `evil.example:${port}`,
      `127.0.0.1:${port + 1}`,
      `localhost.evil.example:${port}`,
      `0.0.0.0:${port}`,
      `127.0.0.1`,
      null,
    ];
    for (const host of refused) {
      for (const p of ["/", "/api/call"]) {
        const res = await raw(port, {
          method: p === "/" ? "GET" : "POST",
          path: p,
          headers: {
            Host: host,
            "X-Hollenby-Token": server.token,
            "Content-Type": "application/json",
          },
          body:
            p === "/"
              ? undefined
              : JSON.stringify({ op: "Bootstrap", args: [] }),
        });
        assert.equal(res.status, 403, `Host "${host}" ${p}`);
      }
    }
    for (const host of [
      `127.0.0.1:${port}`,
      `localhost:${port}`,
      `LocalHost:${port}`,
    ]) {
      const res = await raw(port, { headers: { Host: host } });
      assert.equal(res.status, 200, `Host "${host}"`);
    }
  });

  test("refuses another origin and never sends CORS headers", async () => {
    const { server } = served;
    const headers = {
      Host: `127.0.0.1:${server.port}`,
      "X-Hollenby-Token": server.token,
      "Content-Type": "application/json",
    };
    const body = JSON.stringify({
      op: "CreateFirstAdmin",
      args: ["admin", "管理员", "secret123"],
    });
    for (const origin of [
      "http://evil.example",
      `http://127.0.0.1:${server.port + 1}`,
      "null",
    ]) {
      const res = await raw(server.port, {
        method: "POST",
        path: "/api/call",
        headers: { ...headers, Origin: origin },
        body,
      });
      assert.equal(res.status, 403, origin);
      noCors(res.headers);
    }
    const preflight = await raw(server.port, {
      method: "OPTIONS",
      path: "/api/call",
      headers: {
        Host: headers.Host,
        Origin: "http://evil.example",
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "x-hollenby-token,content-type",
      },
    });
    assert.notEqual(preflight.status, 200);
    noCors(preflight.headers);
    const same = await raw(server.port, {
      method: "POST",
      path: "/api/call",
      headers: { ...headers, Origin: server.origin },
      body: JSON.stringify({ op: "Bootstrap", args: [] }),
    });
    assert.equal(same.status, 200);
    noCors(same.headers);
    assert.equal((await ok(server, "Bootstrap")).hasUsers, false);
  });

  test("a page of another origin in a browser can neither call nor read", async () => {
    const { server } = served;
    // The hostile page lives on its own loopback port, i.e. a different origin.
    const evil = http.createServer((req, res) => {
      res.setHeader("Content-Type", "text/html");
      res.end("<!doctype html><title>x</title>");
    });
    await new Promise((r) => evil.listen(0, "127.0.0.1", r));
    const browser = await launchChromium();
    try {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${evil.address().port}/`);
      const outcome = await page.evaluate(
        async ({ target, token }) => {
          const results = {};
          try {
            const r = await fetch(target + "/api/call", {
              method: "POST",
              headers: {
                "Content-Type": "application/json",
                "X-Hollenby-Token": token,
              },
              body: JSON.stringify({
                op: "CreateFirstAdmin",
                args: ["evil", "坏人", "secret123"],
              }),
            });
            results.withToken = "read " + r.status;
          } catch (e) {
            results.withToken = "blocked";
          }
          // A "simple" request needs no preflight; it must still be refused by the server.
          await fetch(target + "/api/call", {
            method: "POST",
            mode: "no-cors",
            headers: { "Content-Type": "text/plain" },
            body: JSON.stringify({
              op: "CreateFirstAdmin",
              args: ["evil", "坏人", "secret123"],
            }),
          }).catch(() => {});
          try {
            const r = await fetch(target + "/");
            results.index = "read " + (await r.text()).length;
          } catch (e) {
            results.index = "blocked";
          }
          return results;
        },
        { target: server.origin, token: server.token },
      );
      assert.deepEqual(outcome, { withToken: "blocked", index: "blocked" });
    } finally {
      await browser.close();
      evil.close();
    }
    assert.equal((await ok(server, "Bootstrap")).hasUsers, false);
  });

  test("serves the page with the bridge first and without the token", async () => {
    const { server } = served;
    const res = await raw(server.port, {
      headers: { Host: `localhost:${server.port}` },
    });
    assert.equal(res.status, 200);
    assert.match(res.headers["content-type"], /^text\/html/);
    assert.ok(
      !res.text.includes(server.token),
      "the token only travels in the URL fragment",
    );
    const bridge = res.text.indexOf("window.hollenby");
    const moduleScript = res.text.search(/<script[^>]*type="module"/);
    assert.ok(
      bridge > 0 && moduleScript > bridge,
      "bridge script precedes the module script",
    );
    for (const m of res.text.matchAll(
      /(?:src|href)="\.?(\/?assets\/[^"]+\.(js|css))"/g,
    )) {
      const asset = await raw(server.port, {
        path: "/" + m[1].replace(/^\//, ""),
        headers: { Host: `127.0.0.1:${server.port}` },
      });
      assert.equal(asset.status, 200, m[1]);
      assert.match(
        asset.headers["content-type"],
        m[2] === "js" ? /^text\/javascript/ : /^text\/css/,
      );
    }
    const missing = await raw(server.port, {
      path: "/nope.js",
      headers: { Host: `127.0.0.1:${server.port}` },
    });
    assert.equal(missing.status, 404);
  });

  test("listens on the loopback address only", () => {
    const { server } = served;
    // /proc/net/tcp lists listening sockets (state 0A) as hex address:port.
    const hexPort = server.port.toString(16).toUpperCase().padStart(4, "0");
    const listening = readFileSync("/proc/net/tcp", "utf8")
      .split("\n")
      .slice(1)
      .map((l) => l.trim().split(/\s+/))
      .filter((f) => f[3] === "0A" && f[1]?.endsWith(":" + hexPort));
    assert.deepEqual(
      listening.map((f) => f[1]),
      [`0100007F:${hexPort}`],
    );
  });

  test("prints one line and closes the database when interrupted", async () => {
    const dir = freshDataDir();
    const s = await startServe({ dataDir: dir });
    try {
      await ok(s, "Bootstrap");
      assert.equal(await s.stop(), 0);
      assert.equal(s.out.stdout, s.line + "\n");
      assert.equal(s.out.stderr, "");
      assert.ok(existsSync(path.join(dir, "hollenby.db")));
      assert.ok(
        !existsSync(path.join(dir, "hollenby.db-wal")),
        "shut-down closed the connection",
      );
    } finally {
      await s.stop();
      removeDir(dir);
    }
  });
});

test("bad command lines end with one Error line", async () => {
  const cases = [
    [["--port", "80"], "Error: 参数 --port 只能与 --serve 一起使用\n"],
    [["--serve", "--port", "abc"], "Error: 端口号无效：abc\n"],
    [["--serve", "--port", "70000"], "Error: 端口号无效：70000\n"],
    [["--serve", "--port"], "Error: 参数 --port 缺少端口号\n"],
    [["--bogus"], "Error: 未知的参数：--bogus\n"],
    [
      [],
      "Error: 无法初始化图形界面：没有可用的显示\n",
      { DISPLAY: null, WAYLAND_DISPLAY: null },
    ],
  ];
  for (const [args, stderr, env] of cases) {
    const r = await runToEnd(args, env);
    assert.deepEqual(
      { stdout: r.stdout, stderr: r.stderr, failed: r.code !== 0 },
      { stdout: "", stderr, failed: true },
      args.join(" "),
    );
  }
});

test("a port already taken ends with an Error line", async () => {
  const blocker = http.createServer();
  await new Promise((r) => blocker.listen(0, "127.0.0.1", r));
  const dir = freshDataDir();
  try {
    const r = await runToEnd(
      ["--serve", "--port", String(blocker.address().port)],
      { HOLLENBY_DATA_DIR: dir },
    );
    assert.equal(r.stdout, "");
    assert.match(r.stderr, /^Error: 无法在 127\.0\.0\.1 上监听端口 \d+\n$/);
  } finally {
    blocker.close();
    removeDir(dir);
  }
});
