/*
 * Turns each page account command into a call on the account client and turns the client's answer
 * into the JSON text the dispatcher returns. Each adapter takes the AppState and passes on its
 * cloud part, plus the store part for sign-in, sign-out and restore. Login and register build a
 * request body in which names and emails are trimmed but the password never is, then share one
 * path that signs in, remembers the user in the store and serializes the answer. The stream calls
 * come in pairs: register_stream_call runs first, then either cloud_stream or
 * unregister_stream_call with the same handle.
 */
#include "app/cloud_commands.h"

#include "cloud/account.h"
#include "cloud/requests.h"
#include "cloud/session.h"
#include "cloud/stream_relay.h"
#include "util/text.h"

namespace qv::commands {

namespace {

// Copies the trimmed view into an owned string, so the Json body holds its own text. Leading and
// trailing tabs and line breaks are dropped, as the login test shows.
std::string trimmed(const std::string& text) { return std::string(trim_white_space(text)); }

// remember_user is called with every answer, whatever its status. The tests show that a refused or
// failed sign-in leaves the cached_user row as it was.
CommandResult sign_in_command(AppState& app, std::string_view path, const Json& body) {
  ApiResponse answer = sign_in(*app.cloud, path, body);
  remember_user(*app.store, answer);
  return serialize_api_response(answer);
}

}  // namespace

std::uint64_t session_now(AppState& app) { return current_session(*app.cloud); }

CommandResult cloud_api(AppState& app, const std::string& method, const std::string& path,
                        const Json& body, std::optional<std::uint64_t> session) {
  std::optional<Json> request_body;
  // A null body means no body at all: the test sees an empty body, content-length 0 and no
  // content-type.
  if (!body.is_null()) request_body = body;
  return serialize_api_response(
      authorized_request(*app.cloud, method, path, request_body, session));
}

CommandResult auth_login(AppState& app, const std::string& email, const std::string& password) {
  Json body = Json::object();
  body["email"] = trimmed(email);
  body["password"] = password;
  return sign_in_command(app, "/auth/login", body);
}

CommandResult auth_register(AppState& app, const std::string& name, const std::string& email,
                            const std::string& password) {
  Json body = Json::object();
  body["name"] = trimmed(name);
  body["email"] = trimmed(email);
  body["password"] = password;
  return sign_in_command(app, "/auth/register", body);
}

CommandResult auth_logout(AppState& app) {
  // A failed local sign-out returns its error, so the call rejects. Otherwise the answer is the
  // JSON text null.
  QV_TRY_STATUS(sign_out(*app.cloud, *app.store));
  return std::string("null");
}

Result<std::optional<std::string>> auth_logout_here(AppState& app) {
  return sign_out_here(*app.cloud, *app.store);
}

void auth_logout_notice(AppState& app, const std::string& refresh_token) {
  send_logout_notice(*app.cloud, refresh_token);
}

CommandResult auth_restore(AppState& app) {
  return restore_answer_json(restore_session(*app.cloud, *app.store));
}

TaskHandle register_stream_call(AppState& app, const std::string& id,
                                std::shared_ptr<Channel> on_event) {
  return register_stream(*app.cloud, id, std::move(on_event));
}

void unregister_stream_call(AppState& app, const std::string& id, const TaskHandle& registered) {
  unregister_stream(*app.cloud, id, registered);
}

CommandResult cloud_stream(AppState& app, const std::string& id, const TaskHandle& registered,
                           const std::string& path, const Json& body,
                           std::shared_ptr<Channel> on_event) {
  // Unlike the other calls, start_stream gets the shared pointer itself and not a reference, so
  // the stream can keep the cloud state for as long as it runs. A failure to start returns the
  // error, so the call rejects.
  QV_TRY_ASSIGN(StreamAnswer answer,
                start_stream(app.cloud, id, registered, path, body, std::move(on_event)));
  return stream_answer_json(answer);
}

CommandResult cloud_stream_abort(AppState& app, const std::string& id) {
  abort_stream(*app.cloud, id);
  return std::string("null");
}

}  // namespace qv::commands
