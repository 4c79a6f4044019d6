// What the first screen does not show, built into a script file of its own: the document screen
// (the editor with its extensions, the collaboration code, history, comments, sharing, export)
// and the assistant's panel. The page starts with the smaller script alone and loads this one
// once it has painted (deferredScreens.tsx), so opening a document does not wait for it.
export { AssistantPanel } from "../components/assistant/AssistantPanel";
export { DocumentRoute } from "../screens/editor/DocumentRoute";
