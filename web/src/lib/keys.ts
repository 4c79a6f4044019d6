// Keys as the page's key handlers test them. Under the desktop web view Shift+Tab arrives with
// `key` "Unidentified" (only `code` and `keyCode` name it), so Tab is recognised by any of the
// three.
export type KeyIdentity = Pick<KeyboardEvent, "key" | "code" | "keyCode">;

const TAB_KEY_CODE = 9;

export function isTabKey(event: KeyIdentity): boolean {
  return event.key === "Tab" || event.code === "Tab" || event.keyCode === TAB_KEY_CODE;
}
