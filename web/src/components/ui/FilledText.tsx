// A translated text whose placeholders hold drawn pieces (a name in an isolate of its own, say),
// in the order the language puts them.
import { Fragment, type ReactNode } from "react";
import { fillParts } from "../../lib/i18n/translate";

export function FilledText({
  text,
  values,
}: {
  /** The translation as looked up, its placeholders unfilled. */
  text: string;
  values: Readonly<Record<string, ReactNode>>;
}) {
  return (
    <>
      {fillParts(text, values).map((part, i) => (
        <Fragment key={i}>{part}</Fragment>
      ))}
    </>
  );
}
