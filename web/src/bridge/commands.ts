// One typed wrapper per native command the page calls, plus the three shell commands. Answers come
// back as the native side gave them; a rejection is the native error value, unchanged.
import { Channel, invoke } from "./native";
import type {
  ApiResponse,
  LocalInfo,
  PlanAnswer,
  RestoreAnswer,
  StreamAnswer,
  StreamEvent,
  SyncEvent,
  UploadRequest,
  UploadResult,
} from "./types";

/** The confirmation text `local_wipe` insists on. */
export const WIPE_CONFIRMATION = "DELETE_LOCAL_DOCUMENTS";

/** The label of the page's one window. */
export const MAIN_WINDOW_LABEL = "main";

export interface ApiCall {
  method: string;
  path: string;
  body: unknown;
}

export function localApiCommand({ method, path, body }: ApiCall): Promise<ApiResponse> {
  return invoke("local_api", { method, path, body });
}

export function cloudApiCommand({ method, path, body }: ApiCall): Promise<ApiResponse> {
  return invoke("cloud_api", { method, path, body });
}

export function authRestore(): Promise<RestoreAnswer> {
  return invoke("auth_restore");
}

export function authLogin(email: string, password: string): Promise<ApiResponse> {
  return invoke("auth_login", { email, password });
}

export function authRegister(name: string, email: string, password: string): Promise<ApiResponse> {
  return invoke("auth_register", { name, email, password });
}

export function authLogout(): Promise<void> {
  return invoke("auth_logout");
}

export function syncPlan(): Promise<PlanAnswer> {
  return invoke("sync_plan");
}

export function syncDecline(): Promise<null> {
  return invoke("sync_decline");
}

/** Uploads local documents; `onEvent` hears each document's progress until the answer comes. */
export async function syncUpload(
  request: UploadRequest,
  onEvent: (event: SyncEvent) => void,
): Promise<UploadResult> {
  const channel = new Channel<SyncEvent>();
  channel.onmessage = onEvent;
  try {
    // Progress events are queued ahead of the answer, so none is lost by closing afterwards.
    return await invoke<UploadResult>("sync_upload", { request, onEvent: channel });
  } finally {
    channel.close();
  }
}

export function localInfo(): Promise<LocalInfo> {
  return invoke("local_info");
}

export function localWipe(): Promise<null> {
  return invoke("local_wipe", { confirm: WIPE_CONFIRMATION });
}

/** Starts a relayed stream; the caller owns `channel` and closes it when the stream ends. */
export function cloudStream(
  id: string,
  path: string,
  body: unknown,
  channel: Channel<StreamEvent>,
): Promise<StreamAnswer> {
  return invoke("cloud_stream", { id, path, body, onEvent: channel });
}

export function cloudStreamAbort(id: string): Promise<null> {
  return invoke("cloud_stream_abort", { id });
}

/** Asks the desktop to open a web or mail address in its default program. */
export function openAddress(address: string): Promise<void> {
  return invoke("opener.open_address", { address });
}

export function setWindowTitle(title: string): Promise<void> {
  return invoke("window.set_title", { label: MAIN_WINDOW_LABEL, title });
}

/** Closes the window: the page is unloaded (its final saves run) and the program ends. */
export function closeWindow(): Promise<void> {
  return invoke("window.close", { label: MAIN_WINDOW_LABEL });
}
