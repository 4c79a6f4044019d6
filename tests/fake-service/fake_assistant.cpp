// The assistant's turn route of the fake: an event stream chosen by the last user message, so an
// end-to-end test steers the answer by what it types. The edits it proposes are built from the
// turn's own `context`, as the real service does from what the page sent it.
#include <string>
#include <vector>

#include "fake_state.h"

namespace qv::fake {

namespace {

constexpr std::chrono::milliseconds kBetweenEvents{120};

std::string frame(const Json& event) { return "data: " + dump_json(event) + "\n\n"; }

Piece event_piece(const Json& event, std::chrono::milliseconds pause = kBetweenEvents) {
  return {frame(event), pause};
}

Json text_event(const std::string& delta) { return {{"type", "text"}, {"delta", delta}}; }

// The text after `prefix` in `message`, when the message begins with it.
std::optional<std::string> after(const std::string& message, const std::string& prefix) {
  if (message.rfind(prefix, 0) != 0) return std::nullopt;
  return message.substr(prefix.size());
}

std::string last_user_message(const Json& body) {
  if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array()) return "";
  std::string last;
  for (const Json& m : body["messages"]) {
    if (m.is_object() && m.value("role", "") == "user" && m.contains("content") &&
        m["content"].is_string()) {
      last = m["content"].get<std::string>();
    }
  }
  return last;
}

// The open document the page described, or null.
Json docs_editor(const Json& body) {
  const Json* at = &body;
  for (const char* key : {"context", "client", "docsEditor"}) {
    if (!at->is_object() || !at->contains(key)) return nullptr;
    at = &(*at)[key];
  }
  return *at;
}

// "replace the word X with Y": a docs.edit of the open document, or a failed tool without one.
std::vector<Piece> replace_turn(const Json& body, const std::string& words) {
  const std::size_t with = words.find(" with ");
  const std::string find = words.substr(0, with);
  const std::string text = with == std::string::npos ? "" : words.substr(with + 6);
  std::vector<Piece> pieces = {event_piece(text_event("Replacing \"" + find + "\". ")),
                               event_piece({{"type", "tool_call"},
                                            {"id", "edit-1"},
                                            {"name", "docs.edit"},
                                            {"label", "Editing the document"}})};
  const Json editor = docs_editor(body);
  if (!editor.is_object() || !editor.contains("documentId")) {
    pieces.push_back(event_piece({{"type", "tool_result"},
                                  {"id", "edit-1"},
                                  {"name", "docs.edit"},
                                  {"ok", false},
                                  {"error", "No document is open."}}));
  } else {
    const Json op = {{"kind", "replace"}, {"find", find}, {"all", true}, {"text", text}};
    pieces.push_back(event_piece({{"type", "tool_result"},
                                  {"id", "edit-1"},
                                  {"name", "docs.edit"},
                                  {"ok", true},
                                  {"clientAction",
                                   {{"type", "docs.edit"},
                                    {"documentId", editor["documentId"]},
                                    {"ops", Json::array({op})}}}}));
  }
  pieces.push_back(event_piece(text_event("Done.")));
  pieces.push_back(event_piece({{"type", "done"}}, {}));
  return pieces;
}

std::vector<Piece> search_turn(const std::string& what) {
  return {
      event_piece(text_event("Looking for \"" + what + "\".")),
      event_piece({{"type", "tool_call"},
                   {"id", "search-1"},
                   {"name", "docs.search"},
                   {"label", "Searching documents"}}),
      event_piece({{"type", "tool_result"},
                   {"id", "search-1"},
                   {"name", "docs.search"},
                   {"ok", true},
                   {"card",
                    {{"title", "Documents found"},
                     {"subtitle", "2 results"},
                     {"items", Json::array({{{"title", "Budget 2026"}, {"url", "/d/doc-budget"}},
                                            {{"title", "Team notes"},
                                             {"url", "https://docs.quorvane.ai/d/notes"}}})}}}}),
      event_piece(text_event(" Here is what I found.")), event_piece({{"type", "done"}}, {})};
}

}  // namespace

AssistantTurn assistant_turn(const RecordedRequest& req) {
  const Json body = parse_json(req.body).value_or(Json());
  const std::string message = last_user_message(body);
  if (std::optional<std::string> words = after(message, "replace the word ")) {
    return {replace_turn(body, *words), false};
  }
  if (std::optional<std::string> what = after(message, "search "))
    return {search_turn(*what), false};
  if (std::optional<std::string> code = after(message, "fail with ")) {
    return {
        {event_piece(text_event("Starting. ")), event_piece({{"type", "error"}, {"code", *code}}),
         event_piece({{"type", "done"}}, {})},
        false};
  }
  if (message.rfind("keep talking", 0) == 0) {
    // The first words, then the stream stays open until the client goes (or a release).
    return {{event_piece(text_event("Let me think about that at length"), {}),
             event_piece(text_event("…"), kBetweenEvents)},
            true};
  }
  return {{{"data: {\"delta\":\"Hello from the assistant.\",\"type\":\"text\"}\n\n", {}},
           {"data: {\"type\":\"done\"}\n\n", {}}},
          false};
}

}  // namespace qv::fake
