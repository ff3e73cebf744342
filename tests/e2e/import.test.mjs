// Importing in a real browser against serve mode: houses (the template downloaded, a file with
// three errors shown row by row, the corrected file imported, the list and the log), then
// owners and opening balances into those houses (the tests run in order).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { dbRows, readWorkbook } from "./lib.mjs";
import { adminOn, dialog, openPage, serveSuite, toast } from "./ui.mjs";

// A minimal workbook of inline strings, as other spreadsheet programs write them.
function writeWorkbook(file, rows) {
  const script = `
import json, sys, zipfile
from xml.sax.saxutils import escape
rows = json.loads(sys.argv[2])
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
cells = lambda row: ''.join('<c t="inlineStr"><is><t>%s</t></is></c>' % escape(str(v)) for v in row)
data = ''.join('<row r="%d">%s</row>' % (i + 1, cells(r)) for i, r in enumerate(rows))
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('xl/workbook.xml', '<workbook %s><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % NS)
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % REL)
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (NS, data))
`;
  execFileSync("python3", ["-c", script, file, JSON.stringify(rows)]);
}

describe("import", () => {
  // A fresh page per test on one server: the owners and balances go into the imported houses.
  const suite = serveSuite({ enter: adminOn("房屋业主档案") });

  // Chooses `file` in the dialog's picker and waits for the check's answer.
  async function check(d, file) {
    const chooser = suite.page.waitForEvent("filechooser");
    await d.locator('[data-action="choose"]').click();
    await (await chooser).setFiles(file);
    await d.locator('[data-field="result"]').waitFor();
  }

  // A file with one error, then the corrected file stored: the dialog, the rows and the log.
  async function importWithOneError({
    dialogName,
    header,
    bad,
    error,
    good,
    created,
    action,
  }) {
    const { page, dataDir } = suite;
    await page.locator('[data-action="import"]').click();
    const d = dialog(page, dialogName);
    const badFile = path.join(dataDir, `${action}-错.xlsx`);
    writeWorkbook(badFile, [header, ...bad]);
    await check(d, badFile);
    assert.deepEqual(
      await d.locator('[data-field="errors"] li').allInnerTexts(),
      [error],
    );
    assert.equal(
      await d.locator('[data-action="confirm-import"]').isDisabled(),
      true,
    );

    const goodFile = path.join(dataDir, `${action}.xlsx`);
    writeWorkbook(goodFile, [header, ...good]);
    await check(d, goodFile);
    await d
      .locator('[data-field="result"]', { hasText: `可新增 ${created} 条` })
      .waitFor();
    await d.locator('[data-action="confirm-import"]').click();
    await toast(page, `导入完成：新增 ${created} 条，跳过 0 条`);
    await d.waitFor({ state: "hidden" });
    assert.deepEqual(
      dbRows(
        dataDir,
        "SELECT target, remark FROM op_log WHERE action = ?",
        action,
      ),
      [
        [
          `${action}.xlsx`,
          `共 ${good.length} 行，新增 ${created} 条，跳过 0 条`,
        ],
      ],
    );
  }

  test("template, a check with three errors, the corrected file, the list and the log", async () => {
    const { page, dataDir } = suite;
    await page.locator('[data-action="import"]').click();
    const d = dialog(page, "导入房屋");
    await d.locator('[data-action="template"]').click();
    const toastText = await page
      .locator(".toast", { hasText: "已导出到" })
      .innerText();
    const template = toastText.slice(toastText.indexOf("/"));
    const rows = readWorkbook(template.trim());
    assert.deepEqual(rows[0], [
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
    assert.equal(rows.length, 2);

    const header = rows[0];
    const bad = path.join(dataDir, "房屋.xlsx");
    // A title above the header and a column the import does not know: both said in the check.
    writeWorkbook(bad, [
      ["2026 年房屋登记"],
      [...header, "车位"],
      [
        "5",
        "1",
        "501",
        "90",
        "住宅",
        "已入住",
        "王五",
        "13800138000",
        "2026-01-02",
        "",
        "A-1",
      ],
      ["5", "1", "501", "", "", "", "", "", "", ""],
      ["5", "", "", "", "", "", "", "", "", ""],
      ["5", "1", "502", "-3", "", "", "", "", "", ""],
      ["5", "1", "503", "", "", "", "", "", "", ""],
    ]);
    let chooser = page.waitForEvent("filechooser");
    await d.locator('[data-action="choose"]').click();
    await (await chooser).setFiles(bad);
    const errors = d.locator('[data-field="errors"] li');
    await errors.first().waitFor();
    assert.deepEqual(await errors.allInnerTexts(), [
      "第 4 行：与第 3 行重复",
      "第 5 行：楼栋与房号为必填项",
      "第 6 行：建筑面积不能为负数",
    ]);
    assert.deepEqual(
      await d.locator('[data-field="notes"] li').allInnerTexts(),
      ["表头：第 2 行", "未识别的列：车位（已忽略）"],
    );
    const shots = path.join(
      process.env.HOLLENBY_SMOKE_OUT || tmpdir(),
      "e2e-shots",
    );
    mkdirSync(shots, { recursive: true });
    await d.screenshot({ path: path.join(shots, "import-check-notes.png") });
    assert.equal(
      await d.locator('[data-action="confirm-import"]').isDisabled(),
      true,
    );
    assert.equal(dbRows(dataDir, "SELECT COUNT(*) FROM house")[0][0], 0);

    const good = path.join(dataDir, "房屋-改.xlsx");
    writeWorkbook(good, [
      header,
      [
        "5",
        "1",
        "501",
        "90",
        "住宅",
        "已入住",
        "王五",
        "13800138000",
        "2026-01-02",
        "",
      ],
      ["5", "1", "502", "88.5", "", "", "", "", "", ""],
      ["5", "1", "503", "", "", "", "", "", "", ""],
    ]);
    chooser = page.waitForEvent("filechooser");
    await d.locator('[data-action="choose"]').click();
    await (await chooser).setFiles(good);
    await d
      .locator('[data-field="result"]', { hasText: "可新增 3 条" })
      .waitFor();
    await d.locator('[data-action="confirm-import"]').click();
    await toast(page, "导入完成：新增 3 条，跳过 0 条");
    await d.waitFor({ state: "hidden" });
    await page.locator("tbody tr", { hasText: "王五" }).waitFor();
    assert.equal(await page.locator("tbody tr").count(), 3);
    assert.deepEqual(
      dbRows(
        dataDir,
        "SELECT action, target, remark FROM op_log WHERE action = '导入房屋'",
      ),
      [["导入房屋", "房屋-改.xlsx", "共 3 行，新增 3 条，跳过 0 条"]],
    );
  });

  test("owners into the imported houses: one bad phone, then the corrected file", async () => {
    const { page, dataDir } = suite;
    await page.getByRole("tab", { name: "业主档案" }).click();
    await importWithOneError({
      dialogName: "导入业主",
      header: [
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
      bad: [
        [
          "5栋1单元502",
          "赵六",
          "13900139000",
          "",
          "主业主",
          "2026-02-03",
          "是",
          "",
          "",
        ],
        ["5栋1单元503", "钱七", "1390013", "", "", "", "", "", ""],
      ],
      error: "第 3 行：联系电话需为 11 位手机号",
      good: [
        [
          "5栋1单元502",
          "赵六",
          "13900139000",
          "",
          "主业主",
          "2026-02-03",
          "是",
          "",
          "",
        ],
        ["5栋1单元503", "钱七", "13900139001", "", "", "", "", "", ""],
      ],
      created: 2,
      action: "导入业主",
    });
    const rows = page.locator("tbody tr:visible");
    await rows.filter({ hasText: "钱七" }).waitFor();
    assert.equal(await rows.count(), 3); // 王五 came with the houses
    assert.deepEqual(
      dbRows(
        dataDir,
        "SELECT name, move_in_date, resident FROM owner WHERE name = '赵六'",
      ),
      [["赵六", "2026-02-03", 1]],
    );
  });

  test("opening balances of the houses: one payment above the charge, then the corrected file", async () => {
    const { page } = suite;
    await openPage(page, "物业费收缴");
    await importWithOneError({
      dialogName: "导入期初欠费",
      header: [
        "房号",
        "收费项目",
        "费用期间",
        "应收金额(元)",
        "实收金额(元)",
        "收费日期",
        "收据号",
      ],
      bad: [
        ["5栋1单元501", "物业服务费", "2026-10", "250.5", "", "", ""],
        ["5栋1单元502", "物业服务费", "2026-10", "100", "200", "", ""],
      ],
      error: "第 3 行：实收金额不能大于应收金额",
      good: [
        ["5栋1单元501", "物业服务费", "2026-10", "250.5", "", "", ""],
        ["5栋1单元502", "物业服务费", "2026-10", "100", "", "", ""],
      ],
      created: 2,
      action: "导入期初欠费",
    });
    const rows = page.locator("tbody tr:visible");
    await rows.filter({ hasText: "5栋1单元502" }).waitFor();
    assert.equal(await rows.count(), 2);
    assert.ok(
      (await rows.filter({ hasText: "5栋1单元501" }).innerText()).includes(
        "250.50",
      ),
    );
  });
});
