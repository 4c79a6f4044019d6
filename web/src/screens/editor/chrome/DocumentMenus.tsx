// The document menus under the title: File, Edit, View, Insert, Format and Tools. Each item
// closes its menu, then runs a page command or an editor command of the shared table.
import type { ReactNode } from "react";
import type { Editor } from "@tiptap/core";
import { useCurrentEditor } from "@tiptap/react";
import { MenuItem, MenuSectionLabel, MenuSeparator } from "../../../components/menu/MenuItem";
import { PopupMenu } from "../../../components/menu/PopupMenu";
import {
  commandShortcut,
  isCommandActive,
  runEditorCommand,
  type EditorCommandId,
} from "../../../editor/editorCommands";
import { useNavigator } from "../../../providers/HashLocationProvider";
import { useI18n } from "../../../providers/LocaleProvider";
import { useOpenDocument, usePageControls } from "../openDocument";

const ROLE_KEYS: Record<string, string> = {
  owner: "roles.owner",
  editor: "roles.editor",
  commenter: "roles.commenter",
  viewer: "roles.viewer",
};

function Menu({
  label,
  width,
  children,
}: {
  label: string;
  width: number;
  children: (close: () => void) => ReactNode;
}) {
  return (
    <PopupMenu
      width={width}
      triggerClassName="rounded-md px-2 py-0.5 text-[13px] text-mid hover:bg-warm aria-expanded:bg-warm aria-expanded:text-ink"
      trigger={() => label}
    >
      {children}
    </PopupMenu>
  );
}

/** Menu rows that run editor commands: label key, command, and whether the row shows an on state. */
function editorItems(
  editor: Editor,
  close: () => void,
  intl: string,
  t: (key: string) => string,
  rows: readonly [string, EditorCommandId][],
  checkable = false,
) {
  return rows.map(([label, id]) => (
    <MenuItem
      key={id}
      shortcut={commandShortcut(id)}
      active={checkable ? isCommandActive(editor, id) : undefined}
      onSelect={() => {
        close();
        runEditorCommand(editor, id, { intl });
      }}
    >
      {t(label)}
    </MenuItem>
  ));
}

export function DocumentMenus() {
  const { t, intl } = useI18n();
  const { editor } = useCurrentEditor();
  const navigator = useNavigator();
  const open = useOpenDocument();
  const { panels, commands } = usePageControls();
  const { editable, meta } = open;
  const act = (close: () => void, action: () => unknown) => () => {
    close();
    void action();
  };
  const run = (close: () => void, id: EditorCommandId) =>
    act(close, () => editor && runEditorCommand(editor, id, { intl }));

  return (
    <nav aria-label={t("menu.documentMenu")} className="flex flex-wrap items-center gap-0.5">
      <Menu label={t("menu.file")} width={300}>
        {(close) => (
          <>
            <MenuItem onSelect={act(close, () => commands.fileAction("new"))}>
              {t("menu.new")}
            </MenuItem>
            <MenuItem onSelect={act(close, () => navigator.push("/"))}>
              {t("menu.openList")}
            </MenuItem>
            <MenuItem onSelect={act(close, () => commands.fileAction("copy"))}>
              {t("menu.makeCopy")}
            </MenuItem>
            <MenuSeparator />
            <MenuItem onSelect={act(close, commands.openShare)}>{t("menu.share")}</MenuItem>
            <MenuItem onSelect={act(close, commands.openShare)}>{t("menu.publish")}</MenuItem>
            <MenuSeparator />
            <MenuSectionLabel>{t("menu.download")}</MenuSectionLabel>
            <MenuItem onSelect={act(close, () => commands.download("html"))}>
              {t("menu.downloadHtml")}
            </MenuItem>
            <MenuItem onSelect={act(close, () => commands.download("md"))}>
              {t("menu.downloadMd")}
            </MenuItem>
            <MenuItem onSelect={act(close, () => commands.download("txt"))}>
              {t("menu.downloadTxt")}
            </MenuItem>
            <MenuItem shortcut="Ctrl+P" onSelect={act(close, commands.print)}>
              {t("menu.print")}
            </MenuItem>
            <MenuSeparator />
            <MenuItem
              disabled={!editable}
              onSelect={act(close, () => document.getElementById("doc-title")?.focus())}
            >
              {t("menu.rename")}
            </MenuItem>
            <MenuItem disabled={!open.canViewHistory} onSelect={act(close, commands.openHistory)}>
              {t("menu.viewHistory")}
            </MenuItem>
            {meta.role === "owner" ? (
              meta.trashed ? (
                <MenuItem onSelect={act(close, () => commands.fileAction("restore"))}>
                  {t("menu.restoreFromTrash")}
                </MenuItem>
              ) : (
                <MenuItem danger onSelect={act(close, () => commands.fileAction("trash"))}>
                  {t("menu.moveToTrash")}
                </MenuItem>
              )
            ) : null}
            <MenuSeparator />
            <MenuItem onSelect={act(close, () => commands.openDialog("details"))}>
              {t("menu.details", { role: t(ROLE_KEYS[meta.role] ?? "roles.viewer") })}
            </MenuItem>
          </>
        )}
      </Menu>

      <Menu label={t("menu.edit")} width={240}>
        {(close) => (
          <>
            <MenuItem
              shortcut={commandShortcut("undo")}
              disabled={!editable}
              onSelect={run(close, "undo")}
            >
              {t("menu.undo")}
            </MenuItem>
            <MenuItem
              shortcut={commandShortcut("redo")}
              disabled={!editable}
              onSelect={run(close, "redo")}
            >
              {t("menu.redo")}
            </MenuItem>
            <MenuSeparator />
            <MenuItem shortcut={commandShortcut("selectAll")} onSelect={run(close, "selectAll")}>
              {t("menu.selectAll")}
            </MenuItem>
            <MenuItem shortcut="Ctrl+F" onSelect={act(close, () => commands.openFind("find"))}>
              {t("menu.find")}
            </MenuItem>
            <MenuItem
              shortcut="Ctrl+H"
              disabled={!editable}
              onSelect={act(close, () => commands.openFind("replace"))}
            >
              {t("menu.findReplace")}
            </MenuItem>
          </>
        )}
      </Menu>

      <Menu label={t("menu.view")} width={240}>
        {(close) => (
          <>
            <MenuItem active={panels.outline} onSelect={act(close, commands.toggleOutline)}>
              {t("menu.showOutline")}
            </MenuItem>
            <MenuItem
              active={panels.side === "comments"}
              // Documents of this computer have no comments.
              disabled={open.local}
              onSelect={act(close, () => commands.toggleSide("comments"))}
            >
              {t("menu.showComments")}
            </MenuItem>
            <MenuItem active={!panels.pageless} onSelect={act(close, commands.togglePageless)}>
              {t("menu.printLayout")}
            </MenuItem>
            <MenuSeparator />
            <MenuItem
              shortcut="Ctrl+."
              active={panels.focusMode}
              onSelect={act(close, commands.toggleFocus)}
            >
              {t("editor.focusMode")}
            </MenuItem>
          </>
        )}
      </Menu>

      {editor && editable ? (
        <Menu label={t("menu.insert")} width={250}>
          {(close) => (
            <>
              {editorItems(editor, close, intl, t, [
                ["menu.image", "image"],
                ["menu.table", "table"],
                ["menu.link", "link"],
                ["menu.horizontalRule", "horizontalRule"],
                ["menu.checklist", "taskList"],
                ["menu.codeBlock", "codeBlock"],
                ["menu.quote", "blockquote"],
                ["menu.today", "today"],
              ])}
              <MenuSeparator />
              <MenuItem
                shortcut="Ctrl+Alt+M"
                disabled={!open.canComment}
                onSelect={act(close, commands.startComment)}
              >
                {t("menu.comment")}
              </MenuItem>
            </>
          )}
        </Menu>
      ) : null}

      {editor && editable ? (
        <Menu label={t("menu.format")} width={260}>
          {(close) => (
            <>
              <MenuSectionLabel>{t("menu.text")}</MenuSectionLabel>
              {editorItems(editor, close, intl, t, [
                ["menu.bold", "bold"],
                ["menu.italic", "italic"],
                ["menu.underline", "underline"],
                ["menu.strike", "strike"],
                ["menu.superscript", "superscript"],
                ["menu.subscript", "subscript"],
              ])}
              <MenuSeparator />
              <MenuSectionLabel>{t("menu.align")}</MenuSectionLabel>
              {editorItems(editor, close, intl, t, [
                ["menu.alignLeft", "alignLeft"],
                ["menu.alignCenter", "alignCenter"],
                ["menu.alignRight", "alignRight"],
                ["menu.alignJustify", "alignJustify"],
              ])}
              <MenuSeparator />
              {editorItems(editor, close, intl, t, [
                ["menu.bulletList", "bulletList"],
                ["menu.orderedList", "orderedList"],
              ])}
              {editor.isActive("table") ? (
                <>
                  <MenuSeparator />
                  <MenuSectionLabel>{t("menu.tableSection")}</MenuSectionLabel>
                  {editorItems(editor, close, intl, t, [
                    ["menu.addRowBelow", "addRowBelow"],
                    ["menu.addColumnRight", "addColumnRight"],
                    ["menu.deleteRow", "deleteRow"],
                    ["menu.deleteColumn", "deleteColumn"],
                    ["menu.mergeCells", "mergeCells"],
                  ])}
                  <MenuItem danger onSelect={run(close, "deleteTable")}>
                    {t("menu.deleteTable")}
                  </MenuItem>
                </>
              ) : null}
              <MenuSeparator />
              {editorItems(editor, close, intl, t, [["menu.clearFormatting", "clearFormatting"]])}
            </>
          )}
        </Menu>
      ) : null}

      <Menu label={t("menu.tools")} width={230}>
        {(close) => (
          <>
            <MenuItem onSelect={act(close, () => commands.openDialog("wordcount"))}>
              {t("menu.wordCount")}
            </MenuItem>
            <MenuItem
              shortcut="Ctrl+/"
              onSelect={act(close, () => commands.openDialog("shortcuts"))}
            >
              {t("menu.shortcuts")}
            </MenuItem>
          </>
        )}
      </Menu>
    </nav>
  );
}
