// The link and image dialog, opened by a "docs:prompt" request (Ctrl+K, the menus, the toolbar,
// the slash menu). It checks the address before anything is inserted, and gives the focus back
// to the editor when it closes.
import { useEffect, useId, useState, type FormEvent } from "react";
import type { Editor } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import { DialogFrame } from "../../../components/frame/DialogFrame";
import { buttonStyles, inputStyle } from "../../../components/ui/controlStyles";
import { normalizePromptUrl } from "../../../editor/promptUrl";
import { PROMPT_EVENT, type PromptKind, type PromptRequest } from "../../../editor/promptRequest";
import { useI18n } from "../../../providers/LocaleProvider";

export const PROMPT_ERROR_ID = "docs-prompt-url-error";
export const IMAGE_PLACEHOLDER = "https://example.com/picture.png";

interface OpenPrompt {
  kind: PromptKind;
  editor: Editor;
  /** The selection is inside a link: the dialog edits it. */
  editingLink: boolean;
  /** Nothing is selected: a link needs a text to show. */
  emptySelection: boolean;
}

function selectedText(editor: Editor): string {
  const { from, to, empty } = editor.state.selection;
  return empty ? "" : editor.state.doc.textBetween(from, to, " ");
}

/** Inserts the image and puts the cursor in the text block after it (made when there is none). */
function insertImage(editor: Editor, src: string, alt: string): void {
  editor
    .chain()
    .focus()
    .setImage(alt === "" ? { src } : { src, alt })
    .run();
  const { selection, doc } = editor.state;
  if (!(selection instanceof NodeSelection) || selection.node.type.name !== "image") return;
  const after = selection.to;
  const next = doc.nodeAt(after);
  const chain = editor.chain().focus();
  if (!next?.isTextblock) chain.insertContentAt(after, { type: "paragraph" });
  chain.setTextSelection(after + 1).run();
}

function applyLink(editor: Editor, href: string, text: string, emptySelection: boolean): void {
  if (emptySelection) {
    const shown = text.trim() || href;
    editor
      .chain()
      .focus()
      .insertContent({ type: "text", text: shown, marks: [{ type: "link", attrs: { href } }] })
      .run();
  } else {
    editor.chain().focus().extendMarkRange("link").setLink({ href }).run();
  }
}

export function LinkImagePrompt() {
  const { t } = useI18n();
  const [prompt, setPrompt] = useState<OpenPrompt | null>(null);
  const [address, setAddress] = useState("");
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const formId = useId();

  useEffect(() => {
    const onPrompt = (event: Event) => {
      const { kind, editor } = (event as CustomEvent<PromptRequest>).detail;
      const editingLink = kind === "link" && editor.isActive("link");
      const href = editor.getAttributes("link").href;
      setAddress(kind === "link" && typeof href === "string" ? href : "");
      setText(selectedText(editor));
      setError(null);
      setPrompt({ kind, editor, editingLink, emptySelection: editor.state.selection.empty });
    };
    window.addEventListener(PROMPT_EVENT, onPrompt);
    return () => window.removeEventListener(PROMPT_EVENT, onPrompt);
  }, []);

  if (!prompt) return null;
  const { kind, editor, editingLink, emptySelection } = prompt;
  const image = kind === "image";

  const close = () => {
    setPrompt(null);
    if (!editor.isDestroyed) editor.commands.focus();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const url = normalizePromptUrl(address, kind);
    if (url === null) {
      setError(t(image ? "prompt.imageUrlError" : "prompt.linkUrlError"));
      return;
    }
    if (image) insertImage(editor, url, text.trim());
    else applyLink(editor, url, text, emptySelection);
    setPrompt(null);
  };

  const removeLink = () => {
    editor.chain().focus().extendMarkRange("link").unsetLink().run();
    setPrompt(null);
  };

  const title = image
    ? t("prompt.insertImage")
    : editingLink
      ? t("prompt.editLink")
      : t("prompt.insertLink");
  const field = "mb-1.5 block text-[13px] font-medium text-body";

  return (
    <DialogFrame
      title={title}
      onClose={close}
      width={460}
      footer={
        <>
          {editingLink ? (
            <button type="button" className={`${buttonStyles.ghost} mr-auto`} onClick={removeLink}>
              {t("prompt.removeLink")}
            </button>
          ) : null}
          <button type="button" className={buttonStyles.secondary} onClick={close}>
            {t("common.cancel")}
          </button>
          <button type="submit" form={formId} className={buttonStyles.primary}>
            {t(image ? "prompt.insert" : "prompt.apply")}
          </button>
        </>
      }
    >
      <form id={formId} onSubmit={submit} className="flex flex-col gap-4" noValidate>
        {!image && emptySelection ? (
          <label>
            <span className={field}>{t("prompt.text")}</span>
            <input
              value={text}
              onChange={(event) => setText(event.target.value)}
              className={inputStyle}
            />
          </label>
        ) : null}
        <label>
          <span className={field}>{t(image ? "prompt.imageUrl" : "prompt.linkUrl")}</span>
          <input
            type="url"
            value={address}
            placeholder={image ? IMAGE_PLACEHOLDER : "https://"}
            aria-invalid={error !== null}
            aria-describedby={error !== null ? PROMPT_ERROR_ID : undefined}
            onChange={(event) => setAddress(event.target.value)}
            className={inputStyle}
          />
        </label>
        {image ? (
          <label>
            <span className={field}>{t("prompt.alt")}</span>
            <input
              value={text}
              onChange={(event) => setText(event.target.value)}
              className={inputStyle}
            />
          </label>
        ) : null}
        {error !== null ? (
          <p
            id={PROMPT_ERROR_ID}
            role="alert"
            className="text-[13px] text-red-600 dark:text-red-400"
          >
            {error}
          </p>
        ) : null}
      </form>
    </DialogFrame>
  );
}
