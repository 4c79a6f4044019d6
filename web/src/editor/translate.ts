// The translator the editor's texts come from: a dotted dictionary key and optional variables.
export type Translate = (key: string, variables?: Record<string, string | number>) => string;
