// What the open document's drawn content holds, as a case about foreign content checks it: the
// elements that reach outside the page's sheet, and the classes the editor itself does not write.
const WRITTEN_CLASS = /^(ProseMirror(-[\w-]+)?|has-focus|is-empty|is-editor-empty)$/;

export async function drawnContent(session) {
  const drawn = await session.execute(`
    const sheet = document.querySelector('.print-page').getBoundingClientRect();
    const outside = [];
    const classes = new Set();
    for (const element of document.querySelectorAll('.ProseMirror *')) {
      const box = element.getBoundingClientRect();
      if (box.left < sheet.left || box.right > sheet.right || box.top < sheet.top ||
          box.bottom > sheet.bottom) {
        outside.push(element.localName);
      }
      for (const name of element.classList) classes.add(name);
    }
    return {outside, classes: [...classes]};`);
  return {
    outside: drawn.outside,
    foreignClasses: drawn.classes.filter((c) => !WRITTEN_CLASS.test(c)),
  };
}
