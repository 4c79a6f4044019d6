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
  /** Nothing is selected and no link is being edited: the new link needs a text to show. */
  insertsText: boolean;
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

/**
 * A new link over nothing inserts its text; otherwise the link goes over the selection, or over
 * the whole link the cursor is in (editing a link never inserts a second copy of its text).
 */
function applyLink(editor: Editor, href: string, text: string, insertsText: boolean): void {
  if (insertsText) {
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

const FIELD_LABEL = "mb-1.5 block text-[13px] font-medium text-body";

function TextField(props: { label: string; value: string; onChange(value: string): void }) {
  return (
    <label>
      <span className={FIELD_LABEL}>{props.label}</span>
      <input
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
        className={inputStyle}
      />
    </label>
  );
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
      const insertsText = kind === "link" && !editingLink && editor.state.selection.empty;
      setPrompt({ kind, editor, editingLink, insertsText });
    };
    window.addEventListener(PROMPT_EVENT, onPrompt);
    return () => window.removeEventListener(PROMPT_EVENT, onPrompt);
  }, []);

  if (!prompt) return null;
  const { kind, editor, editingLink, insertsText } = prompt;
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
    else applyLink(editor, url, text, insertsText);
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
        {insertsText ? (
          <TextField label={t("prompt.text")} value={text} onChange={setText} />
        ) : null}
        <label>
          <span className={FIELD_LABEL}>{t(image ? "prompt.imageUrl" : "prompt.linkUrl")}</span>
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
        {image ? <TextField label={t("prompt.alt")} value={text} onChange={setText} /> : null}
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
