// The formatting toolbar of an editable document: undo, redo and print; the style, font and size
// menus; marks and colours; link, comment, image and table; alignment, lists, indent and clear.
// Arrow keys, Home and End move between its buttons; the editor keeps the focus when one is
// pressed with the mouse. It fits one row at the window's least width (960 px), and wraps onto a
// second row where less room is left (the assistant panel open), so no control is ever out of
// reach behind a scrollbar.
import { memo, type KeyboardEvent } from "react";
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import {
  AlignCenter,
  AlignJustify,
  AlignLeft,
  AlignRight,
  Baseline,
  Bold,
  ChevronDown,
  Highlighter,
  ImagePlus,
  IndentDecrease,
  IndentIncrease,
  Italic,
  Link,
  List,
  ListChecks,
  ListOrdered,
  MessageSquarePlus,
  Printer,
  Redo2,
  RemoveFormatting,
  Strikethrough,
  Underline,
  Undo2,
  type LucideIcon,
} from "lucide-react";
import { MenuItem } from "../../../components/menu/MenuItem";
import { PopupMenu } from "../../../components/menu/PopupMenu";
import { rovingTarget } from "../../../components/menu/rovingFocus";
import {
  BODY_FONT_SIZE,
  runEditorCommand,
  setBlockLevel,
  STYLE_COMMANDS,
  type Alignment,
  type EditorCommandId,
  type HeadingLevel,
} from "../../../editor/editorCommands";
import {
  FONT_FAMILIES,
  FONT_SIZES,
  HIGHLIGHT_COLORS,
  TEXT_COLORS,
} from "../../../editor/textStyles";
import { useI18n } from "../../../providers/LocaleProvider";
import { ColorPicker } from "./ColorPicker";
import { TablePicker } from "./TablePicker";
import { toolbarState } from "./toolbarState";
import { ToolbarButton, ToolbarSeparator } from "./ToolbarButton";

export interface FormattingToolbarProps {
  editor: Editor;
  onComment(): void;
  onPrint(): void;
  canComment: boolean;
}

const ICON = { size: 16, "aria-hidden": true } as const;

const LEVELS: readonly (HeadingLevel | 0)[] = [0, 1, 2, 3, 4];

/** How each style is drawn in the styles menu. */
const LEVEL_LOOKS: Record<HeadingLevel | 0, { fontSize: number; fontWeight: number }> = {
  0: { fontSize: 13, fontWeight: 400 },
  1: { fontSize: 20, fontWeight: 700 },
  2: { fontSize: 17, fontWeight: 700 },
  3: { fontSize: 15, fontWeight: 600 },
  4: { fontSize: 14, fontWeight: 600 },
};

const ALIGN_ROWS: readonly [Alignment, EditorCommandId, string, LucideIcon][] = [
  ["left", "alignLeft", "toolbar.alignLeft", AlignLeft],
  ["center", "alignCenter", "toolbar.alignCenter", AlignCenter],
  ["right", "alignRight", "toolbar.alignRight", AlignRight],
  ["justify", "alignJustify", "toolbar.alignJustify", AlignJustify],
];

type Toggle =
  "bold" | "italic" | "underline" | "strike" | "taskList" | "bulletList" | "orderedList";

/** Buttons that toggle a command and show it pressed while it is on: label, command, icon. */
const MARK_BUTTONS: readonly [string, Toggle, LucideIcon][] = [
  ["toolbar.bold", "bold", Bold],
  ["toolbar.italic", "italic", Italic],
  ["toolbar.underline", "underline", Underline],
  ["toolbar.strike", "strike", Strikethrough],
];

const LIST_BUTTONS: readonly [string, Toggle, LucideIcon][] = [
  ["toolbar.checklist", "taskList", ListChecks],
  ["toolbar.bulletList", "bulletList", List],
  ["toolbar.orderedList", "orderedList", ListOrdered],
];

const NO_HIGHLIGHT_BAR = "#fef08a";
// Text without a colour of its own is drawn in the document's ink, which the dark theme lightens.
const NO_COLOR_BAR = "var(--qv-doc-ink)";

const PICKER_TRIGGER =
  "inline-flex h-8 items-center gap-1 rounded-[10px] px-2 text-[13px] text-ink hover:bg-warm";

const HORIZONTAL = { previous: "ArrowLeft", next: "ArrowRight" };

/** The toolbar's own buttons and menu triggers, not those inside an open menu. */
function toolbarControls(toolbar: HTMLElement): HTMLButtonElement[] {
  return [...toolbar.querySelectorAll<HTMLButtonElement>("button")].filter(
    (button) => !button.disabled && !button.closest("[role=menu], [role=dialog]"),
  );
}

function onToolbarKeyDown(event: KeyboardEvent<HTMLDivElement>) {
  const target = event.target as HTMLElement;
  if (target.closest("[role=menu], [role=dialog]")) return;
  const controls = toolbarControls(event.currentTarget);
  const current = controls.indexOf(target as HTMLButtonElement);
  const next = rovingTarget(event.key, current, controls.length, HORIZONTAL);
  if (next === null) return;
  event.preventDefault();
  controls[next]?.focus();
}

// Drawn again only when its props change or the editor's state it shows does: the page redraws
// on every change of the save state, which comes with nearly every keystroke.
export const FormattingToolbar = memo(function FormattingToolbar({
  editor,
  onComment,
  onPrint,
  canComment,
}: FormattingToolbarProps) {
  const { t, intl } = useI18n();
  const state = useEditorState({
    editor,
    selector: ({ editor: current }) => toolbarState(current),
  });
  const run = (id: EditorCommandId) => () => runEditorCommand(editor, id, { intl });
  const toggleButton = ([label, id, Icon]: readonly [string, Toggle, LucideIcon]) => (
    <ToolbarButton
      key={id}
      label={t(label)}
      icon={<Icon {...ICON} />}
      pressed={state[id]}
      onPress={run(id)}
    />
  );

  const styleName = (level: HeadingLevel | 0) =>
    level === 0 ? t("toolbar.normalText") : t("toolbar.heading", { level });
  const font = FONT_FAMILIES.find((choice) => choice.value === state.fontFamily);
  const fontName = font
    ? font.value === null
      ? t(font.label)
      : font.label
    : t(FONT_FAMILIES[0]!.label);
  const sizeNumber = (state.fontSize ?? BODY_FONT_SIZE).replace(/px$/, "");
  const AlignIcon = ALIGN_ROWS.find(([value]) => value === state.alignment)![3];

  return (
    <div
      role="toolbar"
      aria-label={t("toolbar.label")}
      aria-orientation="horizontal"
      onKeyDown={onToolbarKeyDown}
      className="flex min-h-12 flex-wrap items-center border-y border-line bg-toolbar px-2 py-1 text-toolbar-ink"
    >
      <ToolbarButton
        label={t("toolbar.undo")}
        icon={<Undo2 {...ICON} />}
        disabled={!state.canUndo}
        onPress={run("undo")}
      />
      <ToolbarButton
        label={t("toolbar.redo")}
        icon={<Redo2 {...ICON} />}
        disabled={!state.canRedo}
        onPress={run("redo")}
      />
      <ToolbarButton label={t("toolbar.print")} icon={<Printer {...ICON} />} onPress={onPrint} />
      <ToolbarSeparator />

      <PopupMenu
        placement="window"
        width={200}
        label={t("toolbar.styleValue", { value: styleName(state.headingLevel) })}
        title={t("toolbar.style")}
        triggerClassName={`${PICKER_TRIGGER} w-[118px] justify-between`}
        trigger={() => (
          <>
            <span className="truncate">{styleName(state.headingLevel)}</span>
            <ChevronDown size={14} aria-hidden="true" />
          </>
        )}
      >
        {(close) =>
          LEVELS.map((level) => (
            <MenuItem
              key={level}
              choice
              active={state.headingLevel === level}
              style={LEVEL_LOOKS[level]}
              onSelect={() => {
                close();
                setBlockLevel(editor, level);
              }}
            >
              {styleName(level)}
            </MenuItem>
          ))
        }
      </PopupMenu>
      <ToolbarSeparator />

      <PopupMenu
        placement="window"
        width={180}
        label={t("toolbar.fontValue", { value: fontName })}
        title={t("toolbar.font")}
        triggerClassName={`${PICKER_TRIGGER} w-[92px] justify-between`}
        trigger={() => (
          <>
            <span className="truncate">{fontName}</span>
            <ChevronDown size={14} aria-hidden="true" />
          </>
        )}
      >
        {(close) =>
          FONT_FAMILIES.map((choice) => (
            <MenuItem
              key={choice.label}
              choice
              active={state.fontFamily === choice.value}
              style={choice.value === null ? undefined : { fontFamily: choice.value }}
              onSelect={() => {
                close();
                STYLE_COMMANDS.fontFamily(editor, choice.value);
              }}
            >
              {choice.value === null ? t(choice.label) : choice.label}
            </MenuItem>
          ))
        }
      </PopupMenu>
      <ToolbarSeparator />

      <PopupMenu
        placement="window"
        width={110}
        label={t("toolbar.fontSizeValue", { value: sizeNumber })}
        title={t("toolbar.fontSize")}
        triggerClassName={`${PICKER_TRIGGER} w-[52px] justify-between`}
        trigger={() => (
          <>
            <span>{sizeNumber}</span>
            <ChevronDown size={14} aria-hidden="true" />
          </>
        )}
      >
        {(close) =>
          FONT_SIZES.map((size) => (
            <MenuItem
              key={size}
              choice
              active={(state.fontSize ?? BODY_FONT_SIZE) === size}
              onSelect={() => {
                close();
                STYLE_COMMANDS.fontSize(editor, size);
              }}
            >
              {size.replace(/px$/, "")}
            </MenuItem>
          ))
        }
      </PopupMenu>
      <ToolbarSeparator />

      {MARK_BUTTONS.map(toggleButton)}
      <ColorPicker
        label={t("toolbar.textColor")}
        icon={<Baseline size={15} aria-hidden="true" />}
        barColor={state.color ?? NO_COLOR_BAR}
        colors={TEXT_COLORS}
        onPick={(color) => STYLE_COMMANDS.color(editor, color)}
      />
      <ColorPicker
        label={t("toolbar.highlight")}
        icon={<Highlighter size={15} aria-hidden="true" />}
        barColor={NO_HIGHLIGHT_BAR}
        colors={HIGHLIGHT_COLORS}
        onPick={(color) => STYLE_COMMANDS.highlight(editor, color)}
      />
      <ToolbarSeparator />

      <ToolbarButton
        label={t("toolbar.link")}
        icon={<Link {...ICON} />}
        pressed={state.link}
        onPress={run("link")}
      />
      {canComment ? (
        <ToolbarButton
          label={t("toolbar.comment")}
          icon={<MessageSquarePlus {...ICON} />}
          onPress={onComment}
        />
      ) : null}
      <ToolbarButton
        label={t("toolbar.image")}
        icon={<ImagePlus {...ICON} />}
        onPress={run("image")}
      />
      <TablePicker onPick={(rows, cols) => STYLE_COMMANDS.table(editor, rows, cols)} />
      <ToolbarSeparator />

      <PopupMenu
        placement="window"
        width={170}
        label={t("toolbar.align")}
        title={t("toolbar.align")}
        triggerClassName={PICKER_TRIGGER}
        trigger={() => (
          <>
            <AlignIcon {...ICON} />
            <ChevronDown size={14} aria-hidden="true" />
          </>
        )}
      >
        {(close) =>
          ALIGN_ROWS.map(([value, id, label, Icon]) => (
            <MenuItem
              key={value}
              choice
              icon={<Icon size={15} />}
              active={state.alignment === value}
              onSelect={() => {
                close();
                runEditorCommand(editor, id, { intl });
              }}
            >
              {t(label)}
            </MenuItem>
          ))
        }
      </PopupMenu>
      {LIST_BUTTONS.map(toggleButton)}
      <ToolbarButton
        label={t("toolbar.outdent")}
        icon={<IndentDecrease {...ICON} />}
        disabled={!state.inListItem}
        onPress={run("outdent")}
      />
      <ToolbarButton
        label={t("toolbar.indent")}
        icon={<IndentIncrease {...ICON} />}
        disabled={!state.inListItem}
        onPress={run("indent")}
      />
      <ToolbarButton
        label={t("toolbar.clear")}
        icon={<RemoveFormatting {...ICON} />}
        onPress={run("clearFormatting")}
      />
    </div>
  );
});
