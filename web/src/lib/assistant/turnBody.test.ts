import { describe, expect, it } from "vitest";
import { cutText } from "../text/cutText";
import { buildTurnBody, turnMessages, type TurnMessage } from "./turnBody";

const user = (content: string): TurnMessage => ({ role: "user", content });
const assistant = (content: string): TurnMessage => ({ role: "assistant", content });

describe("cutText", () => {
  const pair = "😀"; // two code units
  it.each([
    ["short text kept", "abc", 5, "abc"],
    ["cut to the limit", "abcdef", 4, "abcd"],
    ["a pair at the cut is left out whole", "abc" + pair, 4, "abc"],
    ["a pair before the cut is kept", "ab" + pair + "c", 4, "ab" + pair],
    ["a limit of zero", "abc", 0, ""],
  ])("%s", (_, text, limit, expected) => {
    expect(cutText(text, limit)).toBe(expected);
  });
});

describe("turnMessages", () => {
  it("sends the conversation up to the last user message, without blank ones", () => {
    expect(
      turnMessages([
        user("one"),
        assistant("  "),
        assistant("two"),
        user("three"),
        assistant(""),
        assistant("x"),
      ]),
    ).toEqual([user("one"), assistant("two"), user("three")]);
  });

  it("cuts a message of 9,000 characters to its first 8,000, keeping a pair at the cut whole", () => {
    const long = "a".repeat(9_000);
    expect(turnMessages([user(long)])[0]?.content).toBe("a".repeat(8_000));
    const paired = "a".repeat(7_999) + "😀" + "b";
    expect(turnMessages([user(paired)])[0]?.content).toBe("a".repeat(7_999));
  });

  it("keeps the last 24", () => {
    const many = Array.from({ length: 30 }, (_, i) => (i % 2 ? assistant(`a${i}`) : user(`u${i}`)));
    const sent = turnMessages([...many, user("last")]);
    expect(sent).toHaveLength(24);
    expect(sent[0]).toEqual(many[7]);
    expect(sent[23]).toEqual(user("last"));
  });

  it("an assistant-only conversation sends nothing", () => {
    expect(turnMessages([assistant("hello")])).toEqual([]);
  });
});

describe("buildTurnBody", () => {
  it("leaves out context when every part is empty", () => {
    const body = buildTurnBody([user("hi")], "ko", { resourceId: "", path: "", client: null });
    expect(body).toEqual({ messages: [user("hi")], locale: "ko" });
    expect(Object.keys(body)).toEqual(["messages", "locale"]);
  });

  it("writes the members in order, each context part only when set", () => {
    const client = { docsEditor: { documentId: "d1", editable: true } };
    const body = buildTurnBody([user("hi")], "en", { resourceId: "d1", path: "/d/d1", client });
    expect(JSON.stringify(body)).toBe(
      JSON.stringify({
        messages: [user("hi")],
        locale: "en",
        context: { resourceId: "d1", path: "/d/d1", client },
      }),
    );
    expect(buildTurnBody([user("hi")], "en", { path: "/" }).context).toEqual({ path: "/" });
  });
});
