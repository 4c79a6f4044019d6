// The WebDriver key codes the cases send to the driver, in an element's text and in key actions
// (WebDriver's own table). In an element's text a modifier stays held until RELEASE or the end
// of the text.
export const RELEASE = "\uE000";
export const BACKSPACE = "\uE003";
export const TAB = "\uE004";
export const ENTER = "\uE007";
export const SHIFT = "\uE008";
export const CONTROL = "\uE009";
export const ALT = "\uE00A";
export const ESCAPE = "\uE00C";
export const END = "\uE010";
export const LEFT = "\uE012";
export const RIGHT = "\uE014";
export const DOWN = "\uE015";
