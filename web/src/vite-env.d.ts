/// <reference types="vite/client" />

declare module "*.json?deflated" {
  /** The JSON text, raw-deflated, in base64. */
  const packed: string;
  export default packed;
}
