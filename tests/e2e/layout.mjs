// Layout checks shared by the browser suites and the window smoke test.
import assert from "node:assert/strict";

// Runs in the page (page.evaluate(measureTables), or its source in the window): every list
// card on screen, whether its table is wider than the card, which header texts are cut, which
// action buttons are not whole inside their cell, the card and the window, and which date or
// amount cells (or numbers inside a cell, such as a phone under a name) are cut or wrapped. Self-contained: it is sent to the page as source.
export function measureTables() {
  const inside = (r, box) =>
    r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
  // Cut: the laid-out text is wider than the cell's content box (ellipsis or not).
  const overflows = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const s = getComputedStyle(el);
    const room =
      el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    return (
      range.getBoundingClientRect().width > room + 0.5 ||
      el.scrollWidth > el.clientWidth + 1
    );
  };
  const lines = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    return new Set([...range.getClientRects()].map((r) => Math.round(r.top)))
      .size;
  };
  return [...document.querySelectorAll(".list-card")]
    .filter(
      (card) => card.offsetParent !== null && card.querySelector(".table"),
    )
    .map((card) => {
      const table = card.querySelector(".table");
      const cardBox = card.getBoundingClientRect();
      const view = { left: 0, right: window.innerWidth };
      const cut = [...table.querySelectorAll(":scope > thead th")]
        .filter(overflows)
        .map((th) => th.textContent.trim());
      const buttons = [...table.querySelectorAll("tbody td button")].filter(
        (b) => !b.closest(".fold-col"),
      );
      const hidden = buttons
        .filter((b) => {
          const r = b.getBoundingClientRect();
          return (
            !inside(r, b.closest("td").getBoundingClientRect()) ||
            !inside(r, cardBox) ||
            !inside(r, view)
          );
        })
        .map((b) => b.textContent.trim());
      const squeezed = [
        ...table.querySelectorAll(
          "tbody td.num, tbody td.muted, tbody td.mono, tbody td .mono",
        ),
      ]
        .filter((td) => overflows(td) || lines(td) > 1)
        .map((td) => td.textContent.trim());
      return {
        table: table.dataset.table ?? "",
        wider: table.getBoundingClientRect().width > card.clientWidth + 0.5,
        cut,
        buttons: buttons.length,
        hidden,
        squeezed,
      };
    });
}

// The one list on screen fits: not wider than its card, no header cut, every action whole
// and on screen, no date, amount or code cut or wrapped.
export function assertFits(tables, name) {
  assert.equal(tables.length, 1, `one list on screen for ${name}`);
  const [t] = tables;
  assert.ok(t.buttons > 0, `${name} has action buttons`);
  assert.deepEqual(
    { wider: t.wider, cut: t.cut, hidden: t.hidden, squeezed: t.squeezed },
    { wider: false, cut: [], hidden: [], squeezed: [] },
    name,
  );
}
