// Applying the edits an assistant answer carries for the open document, as the events arrive:
// the event goes on to the chat without the action, failed with the reason when it was refused.
import type { AssistantEvent } from "../../bridge/eventStream";
import type { DocumentContext } from "./documentContext";
import {
  isDocsEditAction,
  type DocsEditAction,
  type DocsEditReason,
  type DocsEditResult,
} from "./docsEdit";
import type { Translate } from "../../lib/i18n/translate";

/** The open document as the editor page shows it to the assistant. */
export interface AssistantDocument {
  documentId: string;
  title: string;
  role: string;
  editable: boolean;
  readEditor(): DocumentContext;
  applyEdits(action: DocsEditAction): DocsEditResult;
}

export function filterDocsEdit(
  event: AssistantEvent,
  doc: AssistantDocument | null,
  t: Translate,
): AssistantEvent {
  if (event.type !== "tool_result" || event.ok !== true || !isDocsEditAction(event.clientAction)) {
    return event;
  }
  const { clientAction: action, ...rest } = event;
  let reason: DocsEditReason | null = null;
  if (doc === null || doc.documentId !== action.documentId) reason = "notOpen";
  else if (!doc.editable) reason = "readOnly";
  else {
    const result = doc.applyEdits(action);
    if (!result.ok) reason = result.reason;
  }
  if (reason === null) return rest as AssistantEvent;
  return { ...rest, ok: false, error: t(`assistant.applyErrors.${reason}`) } as AssistantEvent;
}
