// The .deb that `make package` builds, checked without installing it: its dependencies resolve
// and name every library the binary loads, the desktop entry and icon are in place, and the
// unpacked binary prints its version and starts in serve mode.
// HOLLENBY_PACKAGE_DIR: the folder cpack wrote to; HOLLENBY_VERSION: the project version.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const packageDir = process.env.HOLLENBY_PACKAGE_DIR;
const version = process.env.HOLLENBY_VERSION;

const run = (cmd, args, opts = {}) =>
  execFileSync(cmd, args, { encoding: "utf8", ...opts });

// The package owning a shared library as the loader finds it (usr-merged paths tried both ways).
function owningPackage(libPath) {
  const real = realpathSync(libPath);
  const candidates = new Set([libPath, real]);
  for (const p of [libPath, real]) {
    if (p.startsWith("/usr/")) candidates.add(p.slice(4));
    else candidates.add("/usr" + p);
  }
  for (const p of candidates) {
    const r = spawnSync("dpkg", ["-S", p], { encoding: "utf8" });
    if (r.status === 0) return r.stdout.split(":")[0].trim();
  }
  return null;
}

// "a (>= 1), b | c" -> ["a", "b", "c"]
const dependencyNames = (field) =>
  field
    .split(/[,|]/)
    .map((d) => d.trim().split(/[\s(]/)[0].replace(/:.*$/, ""))
    .filter(Boolean);

function readDesktopEntry(file) {
  const entry = {};
  let group = "";
  for (const line of readFileSync(file, "utf8").split("\n")) {
    if (/^\[.*\]$/.test(line)) group = line;
    else if (group === "[Desktop Entry]" && line.includes("=")) {
      const at = line.indexOf("=");
      entry[line.slice(0, at)] = line.slice(at + 1);
    }
  }
  return entry;
}

describe("the Debian package", () => {
  let deb, root, binary, lib, dataDir;

  before(async () => {
    assert.ok(
      packageDir && version,
      "HOLLENBY_PACKAGE_DIR and HOLLENBY_VERSION must be set",
    );
    const debs = readdirSync(packageDir).filter(
      (f) =>
        f ===
        `hollenby_${version}_${run("dpkg", ["--print-architecture"]).trim()}.deb`,
    );
    assert.equal(
      debs.length,
      1,
      `no package for version ${version} in ${packageDir}`,
    );
    deb = path.join(packageDir, debs[0]);
    root = mkdtempSync(path.join(tmpdir(), "hollenby-deb-"));
    run("dpkg-deb", ["-x", deb, root]);
    binary = path.join(root, "usr", "bin", "hollenby");
    // lib.mjs takes the binary from HOLLENBY_BIN when it is loaded.
    process.env.HOLLENBY_BIN = binary;
    lib = await import("../e2e/lib.mjs");
    dataDir = lib.freshDataDir("hollenby-deb-data-");
  });

  after(() => {
    if (root) lib?.removeDir(root);
    if (dataDir) lib?.removeDir(dataDir);
  });

  test("its fields are right and its dependencies resolve", () => {
    assert.equal(run("dpkg-deb", ["-f", deb, "Package"]).trim(), "hollenby");
    assert.equal(run("dpkg-deb", ["-f", deb, "Version"]).trim(), version);
    const depends = dependencyNames(run("dpkg-deb", ["-f", deb, "Depends"]));
    assert.ok(
      depends.includes("fonts-noto-cjk"),
      "the Chinese font is a dependency",
    );

    // Every library the binary loads belongs to a declared package.
    const needed = run("objdump", ["-p", binary])
      .split("\n")
      .map((l) => l.match(/^\s*NEEDED\s+(\S+)/)?.[1])
      .filter(Boolean);
    assert.ok(needed.includes("libwebkit2gtk-4.1.so.0"), needed.join(" "));
    const resolved = new Map();
    for (const line of run("ldd", [binary]).split("\n")) {
      const m = line.match(/^\s*(\S+) => (\/\S+)/);
      if (m) resolved.set(m[1], m[2]);
    }
    for (const soname of needed) {
      assert.ok(resolved.has(soname), `${soname} is not found on this machine`);
      const pkg = owningPackage(resolved.get(soname));
      assert.ok(pkg, `no package owns ${resolved.get(soname)}`);
      assert.ok(
        depends.includes(pkg.replace(/:.*$/, "")),
        `${soname} comes from ${pkg}, which Depends lacks`,
      );
    }

    const sim = spawnSync(
      "apt-get",
      ["install", "--simulate", "--no-install-recommends", deb],
      { encoding: "utf8" },
    );
    assert.equal(sim.status, 0, sim.stdout + sim.stderr);
    assert.match(
      sim.stdout,
      new RegExp(`^Inst hollenby \\(${version.replaceAll(".", "\\.")} `, "m"),
    );
  });

  test("it holds the stripped binary, the desktop entry and the icon", () => {
    const sections = run("readelf", ["-S", "-W", binary]);
    assert.doesNotMatch(
      sections,
      /\.debug_info|\.symtab/,
      "the binary is stripped",
    );

    const desktop = path.join(
      root,
      "usr",
      "share",
      "applications",
      "hollenby.desktop",
    );
    const check = spawnSync("desktop-file-validate", [desktop], {
      encoding: "utf8",
    });
    assert.equal(check.status, 0, check.stdout + check.stderr);
    const entry = readDesktopEntry(desktop);
    assert.equal(entry.Type, "Application");
    assert.equal(entry.Name, "筑邻 Hollenby");
    assert.ok(entry.Categories.split(";").includes("Office"), entry.Categories);
    assert.ok(
      existsSync(path.join(root, "usr", "bin", entry.Exec.split(" ")[0])),
      `Exec=${entry.Exec}`,
    );

    const icon = path.join(
      root,
      "usr",
      "share",
      "icons",
      "hicolor",
      "scalable",
      "apps",
      `${entry.Icon}.svg`,
    );
    assert.ok(existsSync(icon), `Icon=${entry.Icon} has no scalable icon`);
    const viewBox = readFileSync(icon, "utf8").match(
      /<svg[^>]*viewBox="([^"]+)"/,
    )?.[1];
    assert.ok(viewBox, "the icon is an SVG with a viewBox");
    const [, , w, h] = viewBox.split(/\s+/).map(Number);
    assert.equal(w, h, "the icon is square");
  });

  test("--version prints the version without a display or the data folder", async () => {
    const unused = path.join(dataDir, "never");
    const r = await lib.runToEnd(["--version"], {
      DISPLAY: null,
      WAYLAND_DISPLAY: null,
      HOLLENBY_DATA_DIR: unused,
    });
    assert.deepEqual(r, {
      code: 0,
      stdout: `筑邻 Hollenby ${version}\n`,
      stderr: "",
    });
    assert.ok(!existsSync(unused), "--version opened the data folder");
  });

  test("it starts in serve mode on the given data folder", async () => {
    const server = await lib.startServe({ dataDir });
    try {
      const page = await fetch(server.url);
      assert.equal(page.status, 200);
      assert.match(await page.text(), /<title>筑邻 Hollenby<\/title>/);
      assert.deepEqual(await lib.ok(server, "Bootstrap"), {
        hasUsers: false,
        version: `V${version}`,
        dataDir,
        warning: "",
      });
    } finally {
      assert.equal(await server.stop(), 0);
    }
    assert.ok(existsSync(path.join(dataDir, "hollenby.db")));
  });
});
