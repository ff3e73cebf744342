// The parking page in the browser: a parking clerk's day (spaces, a vehicle whose space
// follows it, a renewal of an expired permit that books one income on the ledger page, the
// expiry banner), both exports read back against the filtered lists, and staff with parking
// as their only page.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
// The server runs on the real clock: dates are counted from today.
import {
  dateText,
  dayOffset,
  dbRows as sql,
  monthsOn,
  ok,
  readWorkbook,
} from "./lib.mjs";
import {
  exportedPath,
  field,
  modal as dialog,
  nav,
  openPage,
  serveSuite,
  signIn,
  tab,
  toast,
} from "./ui.mjs";

const spaceRow = (page, code) =>
  page.locator('[data-table="spaces"] > tbody > tr', { hasText: code });
const vehicleRow = (page, plate) =>
  page.locator('[data-table="vehicles"] > tbody > tr', { hasText: plate });
const spaceStatus = (dataDir, code) =>
  sql(dataDir, "SELECT status FROM parking WHERE code = ?", code)[0][0];

const openParking = (page) => openPage(page, "停车管理");

async function save(page, button, message) {
  await dialog(page).getByRole("button", { name: button }).click();
  await toast(page, message);
  await dialog(page).waitFor({ state: "detached" });
}

describe("parking page", () => {
  const suite = serveSuite({
    prefix: "hollenby-e2e-parking-",
    async seed(server) {
      await ok(server, "CreateUser", {
        username: "clerk1",
        name: "赵车管",
        role: "收费员",
        password: "secret123",
      });
      await ok(server, "CreateUser", {
        username: "viewer1",
        name: "王文员",
        role: "普通员工",
        password: "secret123",
        perms: "parking",
      });
      await ok(server, "SaveHouse", {
        buildingNo: "3",
        unitNo: "2",
        roomNo: "1801",
        area: 90,
      });
    },
  });

  test("a parking clerk's day", async () => {
    const { page, dataDir } = suite;
    await signIn(page, "clerk1", "secret123");
    await openParking(page);
    await page.getByText("暂无车位档案").waitFor();

    for (const [code, house] of [
      ["A-001", "3栋2单元1801"],
      ["A-002", null],
    ]) {
      await page.getByRole("button", { name: "新增车位" }).click();
      await field(page, "code").fill(` ${code} `);
      await field(page, "area").fill("地下车库 B 区");
      if (house) await field(page, "house").selectOption({ label: house });
      await field(page, "rent").fill("150");
      await save(page, "保存", "车位已新增");
    }
    await spaceRow(page, "A-002").waitFor();
    assert.deepEqual(
      sql(
        dataDir,
        "SELECT code, rent_cents, status FROM parking ORDER BY code",
      ),
      [
        ["A-001", 15000, "空闲"],
        ["A-002", 15000, "空闲"],
      ],
    );

    // Registered on A-001 from its row: the space and its house come chosen.
    await spaceRow(page, "A-001")
      .getByRole("button", { name: "登记车辆" })
      .click();
    assert.equal(
      await field(page, "house").locator("option:checked").innerText(),
      "3栋2单元1801",
    );
    await field(page, "plate").fill("粤a d12345"); // pasted with a blank, lower case
    assert.equal(await field(page, "plate").inputValue(), "粤a d12345");
    await field(page, "owner").fill("李四");
    await field(page, "expiry").fill(dayOffset(-30));
    await save(page, "保存", "车辆已登记");
    await spaceRow(page, "A-001").getByText("在用").waitFor();
    assert.equal(await spaceRow(page, "A-001").getByText("1 辆").count(), 1);
    assert.deepEqual(sql(dataDir, "SELECT plate_no FROM vehicle"), [
      ["粤AD12345"],
    ]);

    // The expired permit shows in the banner.
    const banner = page.locator('[data-banner="expiring"]');
    await banner.getByText(`粤AD12345（${dayOffset(-30)}）`).waitFor();

    // Moved to A-002: the space it left is free again.
    await banner.getByRole("button", { name: "查看车辆" }).click();
    await vehicleRow(page, "粤AD12345")
      .getByRole("button", { name: "编辑" })
      .click();
    await field(page, "space").selectOption({ label: "A-002（空闲）" });
    await save(page, "保存", "车辆信息已更新");
    await vehicleRow(page, "粤AD12345").getByText("A-002").waitFor();
    assert.equal(spaceStatus(dataDir, "A-001"), "空闲");
    assert.equal(spaceStatus(dataDir, "A-002"), "在用");
    await tab(page, "车位档案").click();
    await spaceRow(page, "A-002").getByText("在用").waitFor();
    assert.equal(
      await spaceRow(page, "A-001").locator(".badge").first().innerText(),
      "空闲",
    );

    // Renamed space: the vehicle list shows the new code.
    await spaceRow(page, "A-002").getByRole("button", { name: "编辑" }).click();
    await field(page, "code").fill("B-002");
    await save(page, "保存", "车位信息已更新");
    await tab(page, "车辆登记").click();
    await vehicleRow(page, "粤AD12345").getByText("B-002").waitFor();

    // A 12-month renewal of the expired permit, paid.
    await vehicleRow(page, "粤AD12345")
      .getByRole("button", { name: "续费" })
      .click();
    assert.equal(
      await dialog(page).locator(".modal-sub").innerText(),
      `粤AD12345 · 当前到期日 ${dayOffset(-30)}`,
    );
    assert.equal(
      await dialog(page).locator("[data-preview] b").innerText(),
      monthsOn(12),
    );
    await field(page, "amount").fill("1800");
    await save(page, "确认续费", `续费成功，新到期日 ${monthsOn(12)}`);
    await vehicleRow(page, "粤AD12345").getByText("正常").waitFor();
    assert.equal(await banner.count(), 0);
    assert.deepEqual(sql(dataDir, "SELECT expire_date FROM vehicle"), [
      [monthsOn(12)],
    ]);

    // Exactly one parking income on the ledger page (the clerk cannot see it; the admin can).
    await page.getByRole("button", { name: "退出登录" }).click();
    await signIn(page, "admin", "secret123");
    await nav(page).getByRole("button", { name: "收支台账" }).click();
    const rows = page.locator('[data-table="ledger"] > tbody > tr');
    await rows.first().waitFor();
    assert.equal(await rows.count(), 1);
    assert.deepEqual(
      (await rows.first().locator("td").allInnerTexts())
        .slice(0, 6)
        .map((s) => s.trim()),
      [
        dateText(new Date()),
        "收入",
        "停车费收入",
        "+¥1,800.00",
        "李四",
        "赵车管",
      ],
    );
  });

  test("exports of both tabs hold the filtered lists", async () => {
    const { page, server } = suite;
    await ok(server, "Login", "admin", "secret123");
    await ok(server, "SaveParking", {
      code: "C-009",
      area: "地面",
      rentCents: 9950,
      status: "停用",
    });
    await ok(server, "SaveVehicle", {
      plateNo: "粤B77777",
      ownerName: "王五",
      phone: "13800000009",
    });
    await ok(server, "Logout");
    await signIn(page, "admin", "secret123");
    await openParking(page);

    await page.locator('[data-filter="keyword"]').fill("地下");
    await page.getByRole("button", { name: "查询" }).click();
    await spaceRow(page, "C-009").waitFor({ state: "detached" });
    const shownSpaces = await page
      .locator('[data-table="spaces"] > tbody > tr > td:first-child')
      .allInnerTexts();
    await page.getByRole("button", { name: "导出 Excel" }).click();
    await toast(page, "车位档案");
    const spaces = readWorkbook(await exportedPath(page, "车位档案"));
    assert.deepEqual(spaces[0], [
      "车位编号",
      "车位类型",
      "区域",
      "绑定房号",
      "月租金(元)",
      "状态",
      "绑定车辆数",
      "备注",
    ]);
    assert.deepEqual(
      spaces.slice(1).map((r) => r[0]),
      shownSpaces,
    );
    assert.deepEqual(
      spaces.find((r) => r[0] === "A-001"),
      ["A-001", "固定", "地下车库 B 区", "3栋2单元1801", 150, "空闲", 0, null],
    );

    await tab(page, "车辆登记").click();
    await page.locator('[data-filter="vehicle-keyword"]').fill("王");
    await page.getByRole("button", { name: "查询" }).click();
    await vehicleRow(page, "粤AD12345").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "导出 Excel" }).click();
    await toast(page, "车辆登记");
    const cars = readWorkbook(await exportedPath(page, "车辆登记"));
    assert.deepEqual(cars, [
      [
        "车牌号",
        "颜色",
        "车型",
        "车主",
        "联系电话",
        "绑定车位",
        "房号",
        "停车到期日",
        "到期状态",
        "备注",
      ],
      [
        "粤B77777",
        null,
        null,
        "王五",
        "13800000009",
        null,
        null,
        null,
        "未登记",
        null,
      ],
    ]);
  });

  test("staff with parking only: read-only controls and no error on opening", async () => {
    const { page } = suite;
    await signIn(page, "viewer1", "secret123");
    await page.getByRole("heading", { name: "停车管理" }).waitFor();
    await spaceRow(page, "A-001").waitFor();
    assert.equal(
      await page.getByRole("button", { name: "新增车位" }).count(),
      0,
    );
    assert.equal(
      await page.getByRole("button", { name: "登记车辆" }).count(),
      0,
    );
    assert.equal(
      await spaceRow(page, "A-001").locator(".read-only").innerText(),
      "只读",
    );
    await tab(page, "车辆登记").click();
    assert.equal(
      await vehicleRow(page, "粤B77777").locator(".read-only").innerText(),
      "只读",
    );
    assert.equal(await page.locator(".toast-error").count(), 0);
  });
});
