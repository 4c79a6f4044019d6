/// <reference types="vite/client" />

declare module "*.json?deflated" {
  /** The JSON text, raw-deflated, in base64. */
  const packed: string;
  export default packed;
}

declare module "*.json?minified" {
  /** The JSON text, without white space. */
  const text: string;
  export default text;
}
