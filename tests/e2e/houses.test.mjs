// The houses and owners page in a real browser against serve mode: registering houses and
// owners with uploaded attachments, filters and paging, exports read back from the
// workbook, and what a read-only account may still do.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { ok, png, readWorkbook } from "./lib.mjs";
import {
  dialog,
  eventually,
  exportedPath,
  footText,
  listRows as rows,
  openPage,
  serveSuite,
  signIn,
  signOut,
} from "./ui.mjs";

const PDF = `%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj
trailer << /Root 1 0 R >>
%%EOF
`;

const firstCells = (page) =>
  rows(page).locator("td:first-child .cell-main, td.cell-main").allInnerTexts();
const toast = (page) => page.locator(".toast");

// Signs in through the form and waits for the shell, so API calls after it act as that user.
async function signInAs(page, username) {
  await signIn(page, username, "secret123");
  await page.getByRole("navigation", { name: "功能导航" }).waitFor();
}

const openHouses = (page) => openPage(page, "房屋业主档案");

describe("houses and owners page", () => {
  const suite = serveSuite({
    async seed(server, dataDir) {
      await ok(server, "CreateUser", {
        username: "clerk1",
        name: "王文员",
        role: "普通员工",
        password: "secret123",
        perms: "houses,fees",
      });
      writeFileSync(
        path.join(dataDir, "idcard.png"),
        png(48, 32, [47, 91, 230]),
      );
      writeFileSync(path.join(dataDir, "contract.pdf"), PDF);
    },
  });

  test("an administrator registers, edits and deletes houses and owners with attachments", async () => {
    const { page, server, dataDir } = suite;
    await signInAs(page, "admin");
    await openHouses(page);
    await page.getByText("暂无房屋档案").waitFor();

    // New house: the page's own check, then a saved house.
    await page.getByRole("button", { name: "新增房屋" }).click();
    let d = dialog(page, "新增房屋");
    await d.getByRole("button", { name: "保存" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "楼栋与房号为必填项" })
      .waitFor();
    await d.getByPlaceholder("例如 3", { exact: true }).fill(" 3 ");
    await d.getByPlaceholder("例如 1801").fill("1801");
    await d.getByPlaceholder("例如 89.50").fill("89.5");
    await d.getByLabel("房屋状态").selectOption("已入住");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page).filter({ hasText: "房屋已新增" }).waitFor();
    await d.waitFor({ state: "detached" });
    await eventually(() => firstCells(page), ["3栋1801"]);
    assert.equal(
      await rows(page).first().locator("td").nth(1).innerText(),
      "89.50 ㎡",
    );

    // The same numbers again are refused by the back end, inside the dialog.
    await page.getByRole("button", { name: "新增房屋" }).click();
    d = dialog(page, "新增房屋");
    await d.getByPlaceholder("例如 3", { exact: true }).fill("3");
    await d.getByPlaceholder("例如 1801").fill("1801");
    await d.getByRole("button", { name: "保存" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "该房号已存在，请核对楼栋与单元" })
      .waitFor();
    await d.getByPlaceholder("例如 2", { exact: true }).fill("2");
    await d.getByRole("button", { name: "保存" }).click();
    await d.waitFor({ state: "detached" });
    await eventually(() => firstCells(page), ["3栋1801", "3栋2单元1801"]);

    // Edit keeps the numbers and changes the remark.
    await rows(page).first().getByRole("button", { name: "编辑" }).click();
    d = dialog(page, "编辑房屋");
    assert.equal(await d.getByPlaceholder("例如 89.50").inputValue(), "89.50");
    await d.getByPlaceholder("选填").fill("临街");
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page).filter({ hasText: "房屋信息已更新" }).waitFor();
    await rows(page)
      .first()
      .locator(".cell-sub", { hasText: "临街" })
      .waitFor();
    const houses = (await ok(server, "ListHouses", { page: 1, size: 10 })).list;
    assert.deepEqual(
      houses.map((h) => [
        h.buildingNo,
        h.unitNo,
        h.roomNo,
        h.area,
        h.status,
        h.remark,
      ]),
      [
        ["3", "", "1801", 89.5, "已入住", "临街"],
        ["3", "2", "1801", 0, "空置", ""],
      ],
    );

    // Owner from the house row: that house chosen, two attachments uploaded.
    await rows(page).first().getByRole("button", { name: "登记业主" }).click();
    d = dialog(page, "登记业主");
    assert.equal(
      await d.getByLabel("所属房屋").inputValue(),
      String(houses[0].id),
    );
    await d.getByPlaceholder("业主姓名").fill("张三");
    await d.getByPlaceholder("11 位手机号").fill("12345");
    await d.getByLabel("身份证号").fill("11010519491231002X");
    const uploaded = ["idcard.png", "contract.pdf"];
    for (const [i, file] of uploaded.entries()) {
      const chooser = page.waitForEvent("filechooser");
      await d.getByRole("button", { name: "上传附件" }).click();
      await (await chooser).setFiles(path.join(dataDir, file));
      await eventually(() => d.locator(".attach-chip").count(), i + 1);
    }
    assert.deepEqual(await d.locator(".attach-name").allInnerTexts(), [
      "附件 1",
      "附件 2",
    ]);
    await d.getByRole("button", { name: "保存" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "联系电话需为 11 位手机号" })
      .waitFor();
    await d.getByPlaceholder("11 位手机号").fill("13800138000");

    // Preview: the image inline, the PDF in a document frame; closing returns to the form.
    await d
      .locator(".attach-chip")
      .nth(0)
      .getByRole("button", { name: "预览" })
      .click();
    let preview = dialog(page, "附件预览");
    assert.match(
      await preview.locator("img").getAttribute("src"),
      /^data:image\/png;base64,/,
    );
    // A small scan shows at its own size, not blown up to the dialog's width.
    await eventually(
      () =>
        preview
          .locator("img")
          .evaluate((img) => [
            img.naturalWidth,
            Math.round(img.getBoundingClientRect().width),
          ]),
      [48, 48],
    );
    await preview.getByRole("button", { name: "关闭" }).click();
    await d
      .locator(".attach-chip")
      .nth(1)
      .getByRole("button", { name: "预览" })
      .click();
    preview = dialog(page, "附件预览");
    assert.match(
      await preview.locator("iframe").getAttribute("src"),
      /^data:application\/pdf;base64,/,
    );
    await preview.getByRole("button", { name: "关闭" }).click();
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page).filter({ hasText: "业主已登记" }).waitFor();
    // the house list reloads with its principal owner
    await rows(page).first().locator("td", { hasText: "张三" }).waitFor();

    const [owner] = (await ok(server, "ListOwners", { page: 1, size: 10 }))
      .list;
    const stored = JSON.parse(owner.attachments);
    assert.equal(stored.length, 2);
    assert.match(stored[0], /^attachments\/.+\.png$/);
    assert.match(stored[1], /^attachments\/.+\.pdf$/);
    for (const p of stored) assert.ok(existsSync(path.join(dataDir, p)), p);
    assert.deepEqual(
      [owner.houseId, owner.phone, owner.relation, owner.resident],
      [houses[0].id, "13800138000", "主业主", true],
    );

    // Owners tab: masked number and the attachment count.
    await page.getByRole("tab", { name: "业主档案" }).click();
    await page.getByText("共 1 条业主档案").waitFor();
    const cells = await rows(page).first().locator("td").allInnerTexts();
    assert.deepEqual(cells.slice(0, 8), [
      "3栋1801",
      "张三",
      "13800138000",
      "110105********002X",
      "主业主",
      "—",
      "是",
      "2 个",
    ]);

    // A second owner of record for the house is refused; a family member is not.
    // No house chosen: the page checks nothing itself, the back end's text shows in the dialog.
    await page.getByRole("button", { name: "登记业主" }).click();
    d = dialog(page, "登记业主");
    await d.getByRole("button", { name: "保存" }).click();
    await d.getByRole("alert").filter({ hasText: "请选择房屋" }).waitFor();
    await d.getByLabel("所属房屋").selectOption({ label: "3栋1801（张三）" });
    await d.getByPlaceholder("业主姓名").fill("张小");
    await d.getByRole("button", { name: "保存" }).click();
    await d
      .getByRole("alert")
      .filter({ hasText: "该房屋已登记主业主，同一房屋只能有一名主业主" })
      .waitFor();
    await d.getByLabel("与业主关系").selectOption("家庭成员");
    await d.locator("input[type=checkbox]").uncheck();
    await d.getByRole("button", { name: "保存" }).click();
    await d.waitFor({ state: "detached" });
    await page.getByText("共 2 条业主档案").waitFor();

    // Removing a chip and cancelling changes nothing stored; removing and saving drops the path only.
    await rows(page).first().getByRole("button", { name: "编辑" }).click();
    d = dialog(page, "编辑业主");
    await d
      .locator(".attach-chip")
      .first()
      .getByRole("button", { name: "移除" })
      .click();
    await d.getByRole("button", { name: "取消" }).click();
    assert.equal(
      (await ok(server, "ListOwners", { size: 0 })).list[0].attachments,
      owner.attachments,
    );
    await rows(page).first().getByRole("button", { name: "编辑" }).click();
    d = dialog(page, "编辑业主");
    await eventually(() => d.locator(".attach-chip").count(), 2);
    await d
      .locator(".attach-chip")
      .first()
      .getByRole("button", { name: "移除" })
      .click();
    await d.getByRole("button", { name: "保存" }).click();
    await toast(page).filter({ hasText: "业主信息已更新" }).waitFor();
    assert.deepEqual(
      JSON.parse(
        (await ok(server, "ListOwners", { size: 0 })).list[0].attachments,
      ),
      [stored[1]],
    );
    assert.ok(
      existsSync(path.join(dataDir, stored[0])),
      "the removed file stays in the folder",
    );

    // Delete the family member, with the confirm text.
    await rows(page).nth(1).getByRole("button", { name: "删除" }).click();
    const confirm = dialog(page, "删除业主");
    await confirm.getByText("确定删除业主「张小」的档案吗？").waitFor();
    await confirm.getByRole("button", { name: "删除" }).click();
    await toast(page).filter({ hasText: "业主档案已删除" }).waitFor();
    await page.getByText("共 1 条业主档案").waitFor();

    // Delete a house: cancelling keeps it, confirming removes it.
    await page.getByRole("tab", { name: "房屋档案" }).click();
    await rows(page).nth(1).getByRole("button", { name: "删除" }).click();
    await dialog(page, "删除房屋")
      .getByText("确定删除房屋「3栋2单元1801」吗？删除后不可恢复。")
      .waitFor();
    await dialog(page, "删除房屋")
      .getByRole("button", { name: "取消" })
      .click();
    assert.equal((await ok(server, "ListHouses", {})).total, 2);
    await rows(page).nth(1).getByRole("button", { name: "删除" }).click();
    await dialog(page, "删除房屋")
      .getByRole("button", { name: "删除" })
      .click();
    await toast(page).filter({ hasText: "房屋已删除" }).waitFor();
    await eventually(() => firstCells(page), ["3栋1801"]);
    assert.equal((await ok(server, "ListHouses", {})).total, 1);
    await signOut(page);
  });

  test("filters and paging show what the back end lists", async () => {
    const { page, server } = suite;
    await signInAs(page, "admin");
    // Buildings 1, 2 and 10; statuses rotate; one owner phone to search for.
    for (let i = 0; i < 24; i++) {
      await ok(server, "SaveHouse", {
        buildingNo: ["1", "2", "10"][i % 3],
        unitNo: "",
        roomNo: String(101 + i),
        status: ["空置", "已入住", "出租"][Math.floor(i / 3) % 3],
        area: 50 + i,
      });
    }
    const all = (await ok(server, "ListHouses", { size: 0 })).list;
    const target = all.find((h) => h.roomText === "10栋103");
    await ok(server, "SaveOwner", {
      houseId: target.id,
      name: "赵六",
      phone: "13912345678",
    });
    await openHouses(page);
    await page.getByText("共 25 套房屋").waitFor();

    const expectRows = async (query) => {
      const want = (
        await ok(server, "ListHouses", { page: 1, size: 20, ...query })
      ).list.map((h) => h.roomText);
      await eventually(() => firstCells(page), want, JSON.stringify(query));
    };
    await expectRows({});

    // the building choice lists the buildings in number order
    const buildings = await page
      .getByLabel("楼栋")
      .locator("option")
      .allInnerTexts();
    assert.deepEqual(buildings, ["全部楼栋", "1 栋", "2 栋", "3 栋", "10 栋"]);

    await page.getByRole("button", { name: "2", exact: true }).click();
    await expectRows({ page: 2 });
    assert.equal(await rows(page).count(), 5);
    await page.getByLabel("每页条数").selectOption("10");
    await eventually(() => rows(page).count(), 10);
    await page.getByLabel("跳至页码").fill("3");
    await page.getByLabel("跳至页码").press("Enter");
    await eventually(() => rows(page).count(), 5);

    await page.getByLabel("楼栋").selectOption("2");
    await page.getByLabel("房屋状态").selectOption("出租");
    await page.getByRole("button", { name: "查询" }).click();
    const rented = (
      await ok(server, "ListHouses", { building: "2", status: "出租", size: 0 })
    ).list;
    assert.ok(rented.length > 0);
    await eventually(
      () => firstCells(page),
      rented.map((h) => h.roomText),
    );
    assert.equal(await footText(page), `共 ${rented.length} 套房屋`);

    await page.getByRole("button", { name: "重置" }).click();
    await page.getByText("共 25 套房屋").waitFor();
    assert.equal(await rows(page).count(), 10, "the page size is kept");

    // A fragment of the owner's phone finds the house; Enter queries.
    await page.getByPlaceholder("楼栋 / 房号 / 业主 / 电话").fill("91234");
    await page.getByPlaceholder("楼栋 / 房号 / 业主 / 电话").press("Enter");
    await eventually(() => firstCells(page), ["10栋103"]);

    // Owners: the building filter.
    await page.getByRole("tab", { name: "业主档案" }).click();
    await page.getByText("共 2 条业主档案").waitFor();
    await page.getByLabel("楼栋").selectOption("10");
    await page.getByRole("button", { name: "查询" }).click();
    await page.getByText("共 1 条业主档案").waitFor();
    assert.deepEqual(await firstCells(page), ["10栋103"]);
    await signOut(page);
  });

  test("each tab exports its filtered list, all pages of it", async () => {
    const { page, server, dataDir } = suite;
    await signInAs(page, "admin");
    await openHouses(page);
    await page.getByText("共 25 套房屋").waitFor();
    await page.getByLabel("楼栋").selectOption("1");
    await page.getByRole("button", { name: "查询" }).click();
    await page.getByText("共 8 套房屋").waitFor();
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const housesFile = await exportedPath(page, "房屋档案.xlsx");
    assert.equal(path.dirname(housesFile), path.join(dataDir, "exports"));
    const sheet = readWorkbook(housesFile);
    assert.deepEqual(sheet[0], [
      "楼栋",
      "单元",
      "房号",
      "建筑面积(㎡)",
      "房屋性质",
      "房屋状态",
      "主业主",
      "联系电话",
      "交付日期",
      "备注",
    ]);
    const listed = (await ok(server, "ListHouses", { building: "1", size: 0 }))
      .list;
    assert.equal(listed.length, 8);
    // openpyxl reads empty text cells as None
    const text = (v) => (v === null ? "" : v);
    assert.deepEqual(
      sheet.slice(1).map((r) => r.map(text)),
      listed.map((h) => [
        h.buildingNo,
        h.unitNo,
        h.roomNo,
        h.area,
        h.propertyType,
        h.status,
        h.ownerName,
        h.ownerPhone,
        h.handoverDate,
        h.remark,
      ]),
    );

    await page.getByRole("tab", { name: "业主档案" }).click();
    await page.getByPlaceholder("姓名 / 电话 / 证件号 / 房号").fill("张");
    await page.getByRole("button", { name: "查询" }).click();
    await page.getByText("共 1 条业主档案").waitFor();
    await page.getByRole("button", { name: "导出 Excel" }).click();
    const owners = readWorkbook(await exportedPath(page, "业主档案.xlsx"));
    const [zhang] = (await ok(server, "ListOwners", { keyword: "张", size: 0 }))
      .list;
    assert.deepEqual(
      owners.map((r) => r.map(text)),
      [
        [
          "房号",
          "姓名",
          "联系电话",
          "身份证号",
          "与业主关系",
          "入住日期",
          "是否常住",
          "备注",
          "登记时间",
        ],
        [
          "3栋1801",
          "张三",
          "13800138000",
          "11010519491231002X",
          "主业主",
          "",
          "是",
          "",
          zhang.createdAt,
        ],
      ],
    );
    await signOut(page);
  });

  test("a read-only account sees 只读 and no create buttons, yet exports and opens attachments", async () => {
    const { page, server, dataDir } = suite;
    // Give 张三 an image again (the file removed from the record is still in the folder).
    await ok(server, "Login", "admin", "secret123");
    const [zhang] = (
      await ok(server, "ListOwners", { keyword: "张三", size: 0 })
    ).list;
    const image = readdirSync(path.join(dataDir, "attachments")).find((f) =>
      f.endsWith(".png"),
    );
    const kept = JSON.parse(zhang.attachments);
    await ok(server, "SaveOwner", {
      ...zhang,
      attachments: JSON.stringify([`attachments/${image}`, ...kept]),
    });
    await ok(server, "Logout");

    await signInAs(page, "clerk1");
    await page.getByRole("heading", { name: "房屋业主档案" }).waitFor();
    await page.getByText("共 25 套房屋").waitFor();
    assert.equal(
      await page.getByRole("button", { name: "新增房屋" }).count(),
      0,
    );
    assert.equal(
      await page.getByRole("button", { name: "登记业主" }).count(),
      0,
    );
    assert.equal(await page.getByRole("button", { name: "编辑" }).count(), 0);
    assert.deepEqual(
      new Set(await rows(page).locator("td:last-child").allInnerTexts()),
      new Set(["只读"]),
    );

    await page.getByRole("button", { name: "导出 Excel" }).click();
    assert.equal(
      readWorkbook(await exportedPath(page, "房屋档案 (2).xlsx")).length,
      26,
    );

    await page.getByRole("tab", { name: "业主档案" }).click();
    await page.getByText("共 2 条业主档案").waitFor();
    assert.deepEqual(
      await rows(page).locator("td:last-child").allInnerTexts(),
      ["只读", "只读"],
    );
    await rows(page).getByRole("button", { name: "2 个" }).click();
    const files = dialog(page, "业主附件");
    // the image as its own thumbnail, the PDF as an icon
    await files
      .locator(".thumb")
      .nth(0)
      .locator('img[src^="data:image/png;base64,"]')
      .waitFor();
    await files
      .locator(".thumb")
      .nth(1)
      .locator('[data-icon="file-text"]')
      .waitFor();
    await files.locator(".thumb").nth(1).click();
    let preview = dialog(page, "附件预览");
    assert.match(
      await preview.locator("iframe").getAttribute("src"),
      /^data:application\/pdf;base64,/,
    );
    await preview.getByRole("button", { name: "关闭" }).click();
    await files.locator(".thumb").nth(0).click();
    preview = dialog(page, "附件预览");
    assert.match(
      await preview.locator("img").getAttribute("src"),
      /^data:image\/png;base64,/,
    );
    await preview.getByRole("button", { name: "关闭" }).click();
    await files.getByRole("button", { name: "关闭" }).click();
    await signOut(page);
  });

  test("a house removed meanwhile: its edit and its deletion say so and the list drops it", async () => {
    const { page, server } = suite;
    await signInAs(page, "admin");
    for (const roomNo of ["101", "102"])
      await ok(server, "SaveHouse", { buildingNo: "9", roomNo });
    const ninth = async () =>
      (await firstCells(page)).filter((t) => t.startsWith("9栋"));
    const idOf = async (roomNo) =>
      (await ok(server, "ListHouses", { size: 0 })).list.find(
        (h) => h.buildingNo === "9" && h.roomNo === roomNo,
      ).id;
    await openHouses(page);
    await page.getByLabel("楼栋").selectOption("9");
    await page.getByRole("button", { name: "查询" }).click();
    await eventually(ninth, ["9栋101", "9栋102"]);

    await rows(page)
      .filter({ hasText: "9栋101" })
      .getByRole("button", { name: "编辑" })
      .click();
    const edit = dialog(page, "编辑房屋");
    await ok(server, "DeleteHouse", await idOf("101"));
    await edit.getByRole("button", { name: "保存" }).click();
    await toast(page).filter({ hasText: "房屋不存在或已被删除" }).waitFor();
    await edit.waitFor({ state: "hidden" });
    await eventually(ninth, ["9栋102"]);
    // the same words come again below: this toast goes first
    await toast(page)
      .filter({ hasText: "房屋不存在或已被删除" })
      .waitFor({ state: "detached" });

    await rows(page)
      .filter({ hasText: "9栋102" })
      .getByRole("button", { name: "删除" })
      .click();
    await ok(server, "DeleteHouse", await idOf("102"));
    await dialog(page, "删除房屋")
      .getByRole("button", { name: "删除" })
      .click();
    await toast(page).filter({ hasText: "房屋不存在或已被删除" }).waitFor();
    await eventually(ninth, []);
    await signOut(page);
  });
});
