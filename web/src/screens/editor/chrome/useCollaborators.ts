// The other people in the document: every awareness entry but this page's own that carries a
// published user, in the awareness's order, kept current as entries come, change and go. Names
// come from other pages as they like them: each is cut to the length every screen draws.
import { useEffect, useRef, useState } from "react";
import type { Awareness } from "y-protocols/awareness";
import type { CollaborationUser } from "../../../editor/buildEditorExtensions";
import { shownName } from "../../../lib/people/displayName";

export interface Collaborator {
  clientId: number;
  user: CollaborationUser;
}

function isUser(value: unknown): value is CollaborationUser {
  if (typeof value !== "object" || value === null) return false;
  const { name, color } = value as { name?: unknown; color?: unknown };
  return typeof name === "string" && typeof color === "string";
}

export function collaboratorsOf(awareness: Awareness, ownClientId: number): Collaborator[] {
  const list: Collaborator[] = [];
  awareness.getStates().forEach((state, clientId) => {
    const user = (state as { user?: unknown }).user;
    if (clientId !== ownClientId && isUser(user)) {
      list.push({ clientId, user: { name: shownName(user.name), color: user.color } });
    }
  });
  return list;
}

function sameList(a: Collaborator[], b: Collaborator[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (entry, i) =>
        entry.clientId === b[i]!.clientId &&
        entry.user.name === b[i]!.user.name &&
        entry.user.color === b[i]!.user.color,
    )
  );
}

export function useCollaborators(awareness: Awareness, ownClientId: number): Collaborator[] {
  const [list, setList] = useState(() => collaboratorsOf(awareness, ownClientId));
  const shown = useRef(list);
  useEffect(() => {
    const refresh = () => {
      const next = collaboratorsOf(awareness, ownClientId);
      // Every cursor move, this page's own included, changes the awareness; only a change of
      // who is here may cost the page a redraw, so nothing is set otherwise.
      if (sameList(shown.current, next)) return;
      shown.current = next;
      setList(next);
    };
    refresh();
    awareness.on("change", refresh);
    return () => awareness.off("change", refresh);
  }, [awareness, ownClientId]);
  return list;
}
