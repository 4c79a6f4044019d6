// Reading a provider's context, failing loudly when a component sits outside that provider.
import { useContext, type Context } from "react";

export function useRequiredContext<T>(
  context: Context<T | null>,
  hook: string,
  provider: string,
): T {
  const value = useContext(context);
  if (value === null) throw new Error(`${hook} must be used inside <${provider}>`);
  return value;
}
