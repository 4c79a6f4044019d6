// The open document as the end-to-end cases reach it: opened through the page's address, and its
// text as the editor holds it.
import {until} from './waiting.mjs';

export async function openDocument(session, id, query = '') {
  await session.execute('location.hash = arguments[0]', `#/d/${id}${query}`);
  await until('the editor', () => session.execute('return !!document.querySelector(".ProseMirror")'));
}

export const editorText = (session) =>
  session.execute('return document.querySelector(".ProseMirror").editor.getText()');
