// Serve mode's stand-ins for the file dialogs: exports land in <data>/exports without
// overwriting, and uploads come from the browser's picker through /api/upload with the
// desktop's checks.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { launchChromium, ok, servedFolder } from "./lib.mjs";
import { openApp } from "./ui.mjs";

const upload = async (server, name, bytes) => {
  const res = await fetch(`${server.origin}/api/upload`, {
    method: "POST",
    headers: {
      "X-Hollenby-Token": server.token,
      "Content-Type": "application/octet-stream",
      "X-Hollenby-File-Name": encodeURIComponent(name),
    },
    body: bytes,
  });
  assert.equal(res.status, 200);
  return res.json();
};

describe("serve mode files", () => {
  const served = servedFolder();

  test("uploads need a signed-in user", async () => {
    const { server } = served;
    assert.deepEqual(await upload(server, "a.png", Buffer.from("x")), {
      ok: false,
      error: "登录状态已失效，请重新登录",
      code: "Invalid",
    });
    await ok(server, "CreateFirstAdmin", "admin", "张经理", "secret123");
  });

  test("exports go to the exports folder and never overwrite an earlier one", async () => {
    const { server, dataDir } = served;
    const first = await ok(server, "ExportFeeItems");
    const second = await ok(server, "ExportFeeItems");
    assert.equal(path.dirname(first), path.join(dataDir, "exports"));
    assert.match(path.basename(first), /\.xlsx$/);
    assert.equal(second, first.replace(/\.xlsx$/, " (2).xlsx"));
    for (const p of [first, second])
      assert.equal(readFileSync(p).subarray(0, 2).toString(), "PK", p);
  });

  test("the upload endpoint runs the attachment checks", async () => {
    const { server, dataDir } = served;
    const png = await upload(server, "门禁 照片.PNG", Buffer.from("png-bytes"));
    assert.equal(png.ok, true);
    assert.equal(png.result.name, "门禁 照片.PNG");
    assert.equal(png.result.size, 9);
    assert.match(png.result.path, /^attachments\/\d{14}-\d+\.png$/);
    assert.equal(
      readFileSync(path.join(dataDir, png.result.path)).toString(),
      "png-bytes",
    );

    const limit = 5242880;
    const cases = [
      ["scan.gif", Buffer.from("x"), "仅支持 JPG、PNG、WEBP 图片或 PDF 文件"],
      [
        "noextension",
        Buffer.from("x"),
        "仅支持 JPG、PNG、WEBP 图片或 PDF 文件",
      ],
      ["big.pdf", Buffer.alloc(limit + 1), "附件大小不能超过 5MB"],
    ];
    for (const [name, bytes, error] of cases)
      assert.deepEqual(
        await upload(server, name, bytes),
        { ok: false, error, code: "Invalid" },
        name,
      );
    const exact = await upload(server, "exact.pdf", Buffer.alloc(limit));
    assert.equal(exact.result.size, limit);
    // No file name: the picker was cancelled.
    assert.deepEqual(await upload(server, "", Buffer.alloc(0)), {
      ok: true,
      result: null,
    });
  });

  test("the page's UploadAttachment uses the browser's file picker", async () => {
    const { server, dataDir } = served;
    const file = path.join(dataDir, "receipt.pdf");
    writeFileSync(file, "%PDF-1.4 test");
    const browser = await launchChromium();
    try {
      const page = await openApp(browser, server);
      await page.waitForFunction(() => window.hollenby && window.hollenby.App);
      const pick = async (files) => {
        const chooser = page.waitForEvent("filechooser");
        const result = page.evaluate(() =>
          window.hollenby.App.UploadAttachment().then(
            (r) => r,
            (e) => "rejected: " + e.message,
          ),
        );
        await (await chooser).setFiles(files);
        return result;
      };
      const picked = await pick(file);
      assert.equal(picked.name, "receipt.pdf");
      assert.equal(picked.size, statSync(file).size);
      assert.ok(existsSync(path.join(dataDir, picked.path)));
      assert.equal(await pick([]), null, "no file chosen resolves with null");
      // A refused call rejects with the message and the error's code.
      assert.deepEqual(
        await page.evaluate(() =>
          window.hollenby.App.GetFeeRecord(987654).then(
            () => null,
            (e) => [e instanceof Error, e.message, e.code],
          ),
        ),
        [true, "收费记录不存在", "NotFound"],
      );
    } finally {
      await browser.close();
    }
  });
});
