// Hostile and broken requests against a real serve process: each is answered with a Chinese
// envelope and the process keeps serving.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import net from "node:net";
import { rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  call,
  freshDataDir,
  ok,
  removeDir,
  servedFolder,
  startServe,
} from "./lib.mjs";

// A POST with full control of the body and its framing. declared sets Content-Length without
// sending that much; chunked sends the body without any length.
function post(
  server,
  path,
  body,
  { declared, chunked = false, headers = {} } = {},
) {
  const h = {
    Host: `127.0.0.1:${server.port}`,
    "X-Hollenby-Token": server.token,
    "Content-Type": "application/json",
    ...headers,
  };
  if (declared !== undefined) h["Content-Length"] = String(declared);
  else if (!chunked) h["Content-Length"] = String(Buffer.byteLength(body));
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: "127.0.0.1",
        port: server.port,
        method: "POST",
        path,
        headers: h,
        agent: false,
      },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (d) => {
          text += d;
        });
        res.on("end", () => {
          try {
            resolve({ status: res.statusCode, body: JSON.parse(text) });
          } catch {
            resolve({ status: res.statusCode, text });
          }
        });
      },
    );
    req.on("error", reject);
    req.write(body);
    if (declared === undefined) req.end(); // else: the rest never comes
  });
}

describe("serve mode under bad input", () => {
  const served = servedFolder();

  test("deep nesting, oversize bodies and texts are refused, and serving goes on", async () => {
    const { server } = served;
    await ok(server, "CreateFirstAdmin", "admin", "管理员", "admin123"); // so texts reach decoding
    const deep = "[".repeat(70000) + "]".repeat(70000);
    const cases = [
      {
        name: "nested 70,000 deep",
        path: "/api/call",
        body: `{"op":"Bootstrap","args":${deep}}`,
        status: 400,
        error: "调用请求的参数嵌套层数过多，最多 32 层",
      },
      {
        name: "a 5 MiB call without a length",
        path: "/api/call",
        chunked: true,
        body: JSON.stringify({ op: "ListDict", args: ["x".repeat(5 << 20)] }),
        status: 413,
        error: "调用请求过大，最多 4 MB",
      },
      {
        name: "a call declaring 1 GiB",
        path: "/api/call",
        body: '{"op":',
        declared: 1 << 30,
        status: 413,
        error: "调用请求过大，最多 4 MB",
      },
      {
        name: "an upload declaring 1 GiB",
        path: "/api/upload",
        body: "x",
        declared: 1 << 30,
        headers: { "X-Hollenby-File-Name": "a.png" },
        status: 413,
        error: "附件大小不能超过 5MB",
      },
      {
        name: "an import upload declaring 1 GiB",
        path: "/api/upload",
        body: "x",
        declared: 1 << 30,
        headers: {
          "X-Hollenby-File-Name": "a.xlsx",
          "X-Hollenby-Upload-Kind": "import",
        },
        status: 413,
        error: "导入文件不能超过 20MB",
      },
      {
        name: "a 300 KB text",
        path: "/api/call",
        body: JSON.stringify({ op: "ListDict", args: ["x".repeat(300000)] }),
        status: 200,
        error: "操作 ListDict 的参数 dtype 过长，一段文本最多 64 KB",
      },
      {
        name: "an unknown 100 KB name",
        path: "/api/call",
        body: JSON.stringify({ op: "N".repeat(100000) }),
        status: 200,
        error: "未知的操作：" + "N".repeat(64) + "…",
      },
    ];
    for (const c of cases) {
      const res = await post(server, c.path, c.body, c);
      assert.deepEqual(
        res,
        {
          status: c.status,
          body: { ok: false, error: c.error, code: "Invalid" },
        },
        c.name,
      );
    }
    assert.deepEqual(await ok(server, "ListDict", "x".repeat(65536)), []);
  });

  test("a request without a Host header is refused like one naming another host", async () => {
    const { server } = served;
    const raw = (head) =>
      new Promise((resolve, reject) => {
        const sock = net.connect(server.port, "127.0.0.1", () =>
          sock.write(head),
        );
        let text = "";
        sock.setEncoding("utf8");
        sock.on("data", (d) => {
          text += d;
        });
        sock.on("end", () => resolve(text));
        sock.on("error", reject);
      });
    const body = '{"op":"Bootstrap","args":[]}';
    const request = (host) =>
      `POST /api/call HTTP/1.1\r\n${host}X-Hollenby-Token: ${server.token}\r\n` +
      `Content-Type: application/json\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${body}`;
    const refusal =
      '{"ok":false,"error":"拒绝访问：请求的主机名不正确","code":"Invalid"}';
    for (const host of [
      "",
      "Host: evil.example:1\r\n",
      `Host: 127.0.0.1:${server.port + 1}\r\n`,
    ]) {
      const answer = await raw(request(host));
      assert.match(answer, /^HTTP\/1\.1 403 /, JSON.stringify(host));
      assert.ok(answer.endsWith(refusal), answer);
    }
    assert.match(
      await raw(request(`Host: 127.0.0.1:${server.port}\r\n`)),
      /^HTTP\/1\.1 200 /,
    );
  });

  test("an attachment is read and deleted on its record's page only", async () => {
    const { server } = served;
    await ok(server, "Login", "admin", "admin123");
    const upload = async (name) => {
      const res = await fetch(`${server.origin}/api/upload`, {
        method: "POST",
        body: Buffer.from("PNG"),
        headers: {
          "X-Hollenby-Token": server.token,
          "X-Hollenby-File-Name": encodeURIComponent(name),
        },
      });
      return (await res.json()).result.path;
    };
    const idCard = await upload("id.png");
    const voucher = await upload("voucher.png");
    await ok(server, "SaveHouse", { buildingNo: "3", roomNo: "301" });
    const house = (await ok(server, "RoomOptions"))[0].id;
    await ok(server, "SaveOwner", {
      houseId: house,
      name: "王五",
      attachments: JSON.stringify([idCard]),
    });
    await ok(server, "SaveLedger", {
      date: "2026-11-06",
      kind: "支出",
      category: "维修材料",
      amountCents: 100,
      attachment: voucher,
    });
    await ok(server, "CreateUser", {
      username: "engineer",
      name: "维修",
      role: "工程维修",
      password: "secret123",
    });
    await ok(server, "CreateUser", {
      username: "clerk",
      name: "文员",
      role: "普通员工",
      password: "secret123",
      perms: "workorder",
    });
    const cases = [
      {
        user: "engineer",
        op: "GetAttachmentDataURL",
        path: idCard,
        error: null,
      },
      {
        user: "engineer",
        op: "DeleteAttachment",
        path: idCard,
        error: "当前账号仅有查询权限，不能修改数据",
      },
      {
        user: "engineer",
        op: "GetAttachmentDataURL",
        path: voucher,
        error: "当前账号没有该功能的访问权限",
      },
      {
        user: "clerk",
        op: "GetAttachmentDataURL",
        path: voucher,
        error: "当前账号没有该功能的访问权限",
      },
      {
        user: "clerk",
        op: "GetAttachmentDataURL",
        path: idCard,
        error: "当前账号没有该功能的访问权限",
      },
    ];
    for (const c of cases) {
      await ok(server, "Login", c.user, "secret123");
      const { body } = await call(server, c.op, [c.path]);
      assert.equal(
        body.ok ? null : body.error,
        c.error,
        `${c.user} ${c.op} ${c.path}`,
      );
    }
  });
});

test("a file that is no database starts serving and says it is damaged", async () => {
  const dataDir = freshDataDir();
  writeFileSync(path.join(dataDir, "hollenby.db"), "x".repeat(8192));
  const server = await startServe({ dataDir });
  try {
    const { body } = await call(server, "Bootstrap");
    assert.deepEqual(body, {
      ok: false,
      error:
        "本地数据库初始化失败：数据库文件已损坏，无法使用；可用备份文件恢复，备份保存在备份目录：" +
        path.join(dataDir, "backup"),
      code: "Internal",
    });
  } finally {
    await server.stop();
    removeDir(dataDir);
  }
});

test("an emptied database beside the backups is refused as lost data, not taken for a first run", async () => {
  const dataDir = freshDataDir();
  let server = await startServe({ dataDir });
  try {
    await ok(server, "CreateFirstAdmin", "admin", "管理员", "admin123");
    await ok(server, "SaveHouse", { buildingNo: "1", roomNo: "101" });
    await ok(server, "BackupNow");
    await server.stop();
    writeFileSync(path.join(dataDir, "hollenby.db"), "");
    rmSync(path.join(dataDir, "hollenby.db-wal"), { force: true });
    server = await startServe({ dataDir });
    const { body } = await call(server, "Bootstrap");
    assert.deepEqual(body, {
      ok: false,
      error:
        "本地数据库初始化失败：数据库文件为空或已丢失，而备份目录中有以前的备份：" +
        "可用最近一份完好的备份恢复，或确认后作为新系统开始。备份目录：" +
        path.join(dataDir, "backup"),
      code: "Internal",
    });
    assert.equal((await ok(server, "StartupBackup")).houses, 1);
    assert.equal(await ok(server, "NewSystemOffered"), true);
    assert.equal(
      (await call(server, "CreateFirstAdmin", ["admin", "管理员", "admin123"]))
        .body.ok,
      false,
    );
  } finally {
    await server.stop();
    removeDir(dataDir);
  }
});
