/// <reference types="vite/client" />

declare module "*.json?compact" {
  const text: string;
  export default text;
}
