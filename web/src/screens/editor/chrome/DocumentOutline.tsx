// The outline beside an open document: one button per top-level heading, the current one bold.
// The list is computed on every change but drawn again only when it or the current heading changed.
import { memo } from "react";
import { useEditorState } from "@tiptap/react";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { preferredScrollBehavior } from "../../../lib/scroll";
import { useI18n } from "../../../providers/LocaleProvider";
import { outlineOf, sameOutline, type OutlineHeading } from "../../../editor/outline";

export const DocumentOutline = memo(function DocumentOutline({ editor }: { editor: Editor }) {
  const { t } = useI18n();
  const outline = useEditorState({
    editor,
    selector: ({ editor: current }) => outlineOf(current.state),
    equalityFn: (next, previous) => previous !== null && sameOutline(next, previous),
  });

  const goTo = (heading: OutlineHeading) => {
    const { state, view } = editor;
    const inside = TextSelection.near(
      state.doc.resolve(Math.min(heading.pos + 1, state.doc.content.size)),
    );
    view.dispatch(state.tr.setSelection(inside));
    const element = view.nodeDOM(heading.pos);
    if (element instanceof HTMLElement) {
      element.scrollIntoView({ block: "start", behavior: preferredScrollBehavior() });
    }
    editor.commands.focus();
  };

  return (
    <nav aria-label={t("outline.label")} className="flex flex-col gap-1 text-[13px]">
      <h2 className="px-2 pb-1 text-[11px] font-semibold uppercase tracking-wide text-muted">
        {t("outline.title")}
      </h2>
      {outline.headings.length === 0 ? (
        <p className="px-2 text-subtle">{t("outline.empty")}</p>
      ) : (
        outline.headings.map((heading, index) => {
          const current = index === outline.current;
          return (
            <button
              key={`${heading.pos}-${index}`}
              type="button"
              onClick={() => goTo(heading)}
              aria-current={current ? "location" : undefined}
              style={{ paddingLeft: 8 + (heading.level - 1) * 12 }}
              className={`flex items-center gap-1.5 rounded-md py-1 pr-2 text-left hover:bg-warm ${
                current ? "font-semibold text-ink" : "text-mid"
              }`}
            >
              {current ? (
                <span aria-hidden="true" className="size-1.5 shrink-0 rounded-full bg-brand" />
              ) : null}
              <span className="truncate">{heading.text || t("outline.untitled")}</span>
            </button>
          );
        })
      )}
    </nav>
  );
});
