// A data folder on a full disk, then on a read-only one (a small tmpfs of its own; skipped
// where this machine cannot mount one): the program opens for reading, says what happened and
// what to do, and refuses writes with that sentence; once the disk has room it writes again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, openSync, rmSync, writeSync, closeSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { call, ok, startServe } from "./lib.mjs";

const FULL =
  "磁盘空间已满，数据无法保存：请清理数据文件夹所在磁盘的空间后重新打开软件";

// Writes until the disk refuses.
function fill(file) {
  const fd = openSync(file, "w");
  const block = Buffer.alloc(64 * 1024, 1);
  try {
    for (;;) writeSync(fd, block);
  } catch (e) {
    if (e.code !== "ENOSPC") throw e;
  } finally {
    closeSync(fd);
  }
}

test("a full or read-only disk opens for reading and refuses writes in plain words", async (t) => {
  const mount = mkdtempSync(path.join(os.tmpdir(), "hollenby-disk-"));
  const mounted =
    spawnSync("mount", ["-t", "tmpfs", "-o", "size=8m", "tmpfs", mount])
      .status === 0;
  if (!mounted) {
    rmSync(mount, { recursive: true, force: true });
    t.skip("no tmpfs can be mounted here");
    return;
  }
  const dataDir = path.join(mount, "data");
  let server = null;
  try {
    server = await startServe({ dataDir });
    await ok(server, "CreateFirstAdmin", "admin", "管理员", "admin123");
    await ok(server, "SaveHouse", { buildingNo: "1", roomNo: "101" });
    const kept = await ok(server, "BackupNow");
    await server.stop();

    fill(path.join(mount, "filler"));
    server = await startServe({ dataDir });
    assert.equal(
      (await ok(server, "Bootstrap")).warning,
      FULL + "；当前只能查询和打印，不能保存任何修改",
    );
    await ok(server, "Login", "admin", "admin123");
    assert.equal((await ok(server, "ListHouses", {})).total, 1);
    assert.deepEqual(
      await ok(server, "ListArrears", {}),
      [],
      "the lists on a reader of their own too",
    );
    const refused = await call(server, "SaveHouse", [
      { buildingNo: "1", roomNo: "102" },
    ]);
    assert.deepEqual(refused.body, {
      ok: false,
      error: FULL,
      code: "Internal",
    });
    const restore = await call(server, "RestoreBackup", [kept]);
    assert.match(
      restore.body.error,
      /^复制备份文件失败，当前数据未作任何更改：磁盘空间不足：需要约 \d+ MB，所在磁盘仅剩 0 MB 可用，请清理磁盘后重试$/,
    );
    await server.stop();

    rmSync(path.join(mount, "filler"));
    server = await startServe({ dataDir });
    assert.equal((await ok(server, "Bootstrap")).warning, "");
    await ok(server, "Login", "admin", "admin123");
    await ok(server, "SaveHouse", { buildingNo: "1", roomNo: "102" });
    await server.stop();

    assert.equal(spawnSync("mount", ["-o", "remount,ro", mount]).status, 0);
    server = await startServe({ dataDir });
    assert.match(
      (await ok(server, "Bootstrap")).warning,
      /^数据文件夹不可写，数据无法保存：请检查数据文件夹 .* 的权限，或磁盘是否为只读，然后重新打开软件；当前只能查询和打印/,
    );
    await ok(server, "Login", "admin", "admin123");
    assert.equal((await ok(server, "ListHouses", {})).total, 2);
    assert.match(
      (await call(server, "SaveHouse", [{ buildingNo: "1", roomNo: "103" }]))
        .body.error,
      /^数据文件夹不可写/,
    );
    await server.stop();
    server = null;
  } finally {
    await server?.stop();
    spawnSync("umount", [mount]);
    rmSync(mount, { recursive: true, force: true });
  }
});
