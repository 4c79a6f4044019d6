// The dialogs of the Tools and File menus: word count, document details, keyboard shortcuts.
import type { Editor } from "@tiptap/core";
import { DialogFrame } from "../../../components/frame/DialogFrame";
import { editorText } from "../../../editor/contentJson";
import { formatNumber } from "../../../lib/format/dates";
import { useI18n } from "../../../providers/LocaleProvider";
import type { DialogKind } from "../pagePanels";
import { SHORTCUT_ROWS } from "./shortcutRows";

export interface TextCounts {
  words: number;
  chars: number;
  charsNoSpace: number;
}

export function textCounts(text: string): TextCounts {
  return {
    words: text.split(/\s+/).filter((piece) => piece !== "").length,
    chars: text.length,
    charsNoSpace: text.replace(/\s+/g, "").length,
  };
}

const COUNT_ROWS: readonly (keyof TextCounts)[] = ["words", "chars", "charsNoSpace"];

function WordCountTable({ editor }: { editor: Editor }) {
  const { t, intl } = useI18n();
  const whole = textCounts(editorText(editor, "\n"));
  const { from, to, empty } = editor.state.selection;
  const selection = empty ? null : textCounts(editor.state.doc.textBetween(from, to, " "));
  const cell = "py-2 text-right tabular-nums";
  return (
    <table className="w-full text-sm text-body">
      <thead>
        <tr className="text-xs text-muted">
          <th scope="col" />
          <th scope="col" className="py-2 text-right font-medium">
            {t("wordCount.document")}
          </th>
          {selection ? (
            <th scope="col" className="py-2 text-right font-medium">
              {t("wordCount.selection")}
            </th>
          ) : null}
        </tr>
      </thead>
      <tbody>
        {COUNT_ROWS.map((row) => (
          <tr key={row} className="border-t border-line">
            <th scope="row" className="py-2 text-left font-normal">
              {t(`wordCount.${row}`)}
            </th>
            <td className={cell}>{formatNumber(whole[row], intl)}</td>
            {selection ? <td className={cell}>{formatNumber(selection[row], intl)}</td> : null}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export interface EditorDialogsProps {
  dialog: DialogKind;
  editor: Editor;
  /** The document is kept on this computer: its edits go to the local store, not a server. */
  local: boolean;
  onClose(): void;
}

export function EditorDialogs({ dialog, editor, local, onClose }: EditorDialogsProps) {
  const { t } = useI18n();
  if (dialog === "wordcount") {
    return (
      <DialogFrame title={t("wordCount.title")} onClose={onClose} width={420}>
        <WordCountTable editor={editor} />
      </DialogFrame>
    );
  }
  if (dialog === "details") {
    return (
      <DialogFrame title={t("details.title")} onClose={onClose} width={440}>
        <p className="text-sm leading-relaxed text-body">
          {t(local ? "details.bodyLocal" : "details.body")}
        </p>
      </DialogFrame>
    );
  }
  return (
    <DialogFrame title={t("shortcuts.title")} onClose={onClose} width={560}>
      <table className="w-full text-sm text-body">
        <tbody>
          {SHORTCUT_ROWS.map(({ description, keys }) => (
            <tr key={description} className="border-t border-line first:border-t-0">
              <th scope="row" className="py-2 pr-4 text-left font-normal">
                {t(`shortcuts.${description}`)}
              </th>
              <td className="py-2 text-right font-mono text-[12px] text-mid">
                {keys ?? t("shortcuts.markdownKeys")}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="mt-4 text-xs text-muted">{t("shortcuts.mac")}</p>
    </DialogFrame>
  );
}
