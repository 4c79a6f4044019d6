import { describe, expect, it, vi } from "vitest";
import type { AssistantEvent } from "../../bridge/eventStream";
import { chatLanguage, chatTranslator } from "../../components/chat/chatDictionary";
import type { DocsEditResult } from "./docsEdit";
import { DICTIONARIES } from "../../lib/i18n/dictionaries";
import { makeTranslate } from "../../lib/i18n/translate";
import { filterDocsEdit, type AssistantDocument } from "./docsEditFilter";

const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);
const action = { type: "docs.edit", documentId: "d1", ops: [{ kind: "rewrite", blocks: [] }] };
const result = (extra: object = {}): AssistantEvent => ({
  type: "tool_result",
  id: "t1",
  name: "docs.edit",
  ok: true,
  clientAction: action,
  ...extra,
});

function doc(editable: boolean, answer: DocsEditResult = { ok: true }, documentId = "d1") {
  const applyEdits = vi.fn(() => answer);
  const registered: AssistantDocument = {
    documentId,
    title: "T",
    role: "owner",
    editable,
    readEditor: () => ({ markdown: "", text: "", truncated: false, selection: "" }),
    applyEdits,
  };
  return { registered, applyEdits };
}

describe("filterDocsEdit", () => {
  it.each<[string, AssistantDocument | null, string]>([
    ["no document open", null, "Open this document to apply the change."],
    [
      "another document open",
      doc(true, { ok: true }, "d2").registered,
      "Open this document to apply the change.",
    ],
    [
      "a read-only document",
      doc(false).registered,
      "You can only view this document, so the change was not applied.",
    ],
    [
      "text no longer there",
      doc(true, { ok: false, reason: "notFound" }).registered,
      "The text to change is no longer in the document. Nothing was changed.",
    ],
    [
      "a change that does not fit",
      doc(true, { ok: false, reason: "invalid" }).registered,
      "The change could not be applied. Nothing was changed.",
    ],
  ])("%s fails the result with its reason", (_, registered, error) => {
    const filtered = filterDocsEdit(result(), registered, t);
    expect(filtered).toEqual({
      type: "tool_result",
      id: "t1",
      name: "docs.edit",
      ok: false,
      error,
    });
  });

  it("applies an edit for the open document and passes the result on without the action", () => {
    const { registered, applyEdits } = doc(true);
    expect(filterDocsEdit(result(), registered, t)).toEqual({
      type: "tool_result",
      id: "t1",
      name: "docs.edit",
      ok: true,
    });
    expect(applyEdits).toHaveBeenCalledWith(action);
  });

  it.each<[string, AssistantEvent]>([
    ["a failed result", result({ ok: false })],
    ["another client action", result({ clientAction: { type: "docs.open", documentId: "d1" } })],
    ["a text event", { type: "text", delta: "x" }],
  ])("%s passes unchanged", (_, event) => {
    const { registered, applyEdits } = doc(true);
    expect(filterDocsEdit(event, registered, t)).toBe(event);
    expect(applyEdits).not.toHaveBeenCalled();
  });
});

describe("the widget's language", () => {
  it.each([
    ["en", "en"],
    ["  KO ", "ko"],
    ["pt-BR", "pt"],
    ["fr_CA", "fr"],
    ["ja", "jp"],
    ["ja-JP", "jp"],
    ["de", "en"],
    ["", "en"],
  ])("%j reads as %s", (locale, language) => {
    expect(chatLanguage(locale)).toBe(language);
  });

  it("falls back to English, then to the key", () => {
    expect(chatTranslator("ko")("panel.send")).toBe("보내기");
    expect(chatTranslator("xx")("panel.send")).toBe("Send");
    expect(chatTranslator("ko")("toString" as never)).toBe("toString");
  });
});
