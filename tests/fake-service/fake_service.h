// FakeService: a stand-in for the account service on 127.0.0.1, for tests. It serves the routes
// the program uses (sign-in, refresh, sign-out, the signed-in user and limits, the account's
// documents, the assistant's event stream) with real HTTP on an ephemeral port, records every
// request, and can be scripted per route to answer otherwise: another status or body, a delay,
// a fixed number of times ("429 three times", "401 once"), or a body sent in timed pieces that
// may stay open or reset the connection.
//
// Thread rules: every method may be called from any thread while the server runs; requests are
// served on the server's own threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/json.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qv::fake {

struct Reply;  // a route's answer; defined in fake_state.h

struct RecordedRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::string path;                            // without the query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lower_name) const;
};

// A piece of a scripted body, sent after a pause.
struct Piece {
  std::string bytes;
  std::chrono::milliseconds pause{0};
};

struct Script {
  // None: after `delay`, the route answers as it normally would (a slow service).
  std::optional<int> status;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
  int times = -1;  // answers this many requests, then the route answers normally; -1: all
  // When set, the body is sent in these pieces (chunked) instead of `body`.
  std::vector<Piece> pieces;
  bool stay_open = false;     // after the pieces: keep the body open until release_streams()
  bool reset_after = false;   // after the pieces: reset the connection instead of ending the body
  bool reset_before = false;  // reset the connection without answering at all
  bool endless = false;       // the pieces are sent again and again, until the client goes
  // With no status: the route does its work as it normally would, but its answer is cut halfway
  // through the body and the connection reset (the work is done; the client never learns it).
  bool cut_body = false;

  static Script reply(int status, std::string body = "",
                      std::string content_type = "application/json") {
    Script s;
    s.status = status;
    s.body = std::move(body);
    s.content_type = std::move(content_type);
    return s;
  }
  // The connection is reset before any answer: the client sees no response.
  static Script reset() {
    Script s;
    s.status = 0;
    s.reset_before = true;
    return s;
  }
  // The route answers normally, after `d`.
  static Script slow(std::chrono::milliseconds d) {
    Script s;
    s.delay = d;
    return s;
  }
  // The route's work is done, its answer cut off mid-body.
  static Script cut() {
    Script s;
    s.cut_body = true;
    return s;
  }
  Script& repeat(int n) {
    times = n;
    return *this;
  }
};

struct User {
  std::string id;
  std::string name;
  std::string email;
  std::string password;
};

class FakeService {
 public:
  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Starts serving on 127.0.0.1:`port` (0: an ephemeral port); returns the port, 0 on failure.
  int start(int port = 0);
  // Ends open streams and delays, then stops serving. Called by the destructor.
  void stop();
  int port() const { return port_; }
  std::string base_url() const;

  // Scripts `method` `path` (without query; a segment "*" stands for any one segment, such as an
  // id the service makes). Later scripts of a route are tried after earlier ones that still have
  // answers left.
  void script(const std::string& method, const std::string& path, Script script);
  // As `script`, with the route's earlier scripts taken away in the same step: no request meets
  // the route between the old answer and the new one.
  void replace_script(const std::string& method, const std::string& path, Script script);
  void clear_scripts();

  // Accounts and tokens.
  User add_user(const std::string& email, const std::string& password, const std::string& name);
  std::string issue_refresh_token(const std::string& user_id);
  std::string issue_access_token(const std::string& user_id);
  void revoke_access_tokens();  // every access token answers 401 from now on
  bool refresh_token_valid(const std::string& token);
  // Whether /auth/refresh hands out a new refresh token with each access token (default true).
  void set_rotate_refresh_tokens(bool rotate);

  // What was asked.
  std::vector<RecordedRequest> requests();
  std::vector<RecordedRequest> requests_to(const std::string& method, const std::string& path);
  std::size_t count(const std::string& method, const std::string& path);
  void clear_requests();

  // Streams of the assistant route (scripted or not) that are still sending, and those whose
  // client went away before the body ended.
  int open_streams();
  int closed_by_client();
  // Waits until `closed_by_client()` reaches `n` or `timeout` passes; the time it took, or none.
  std::optional<std::chrono::milliseconds> wait_closed_by_client(int n,
                                                                 std::chrono::milliseconds timeout);
  // Ends every stream that stays open (normally, with the end of its body).
  void release_streams();

  // The update log of an account document, as sent (base64 texts in order).
  std::vector<std::string> document_log(const std::string& doc_id);

  struct State;  // the accounts, tokens and documents; defined in fake_state.h
  // Runs `change` on the state under the service's lock (for control routes that seed data).
  void with_state(const std::function<void(State&)>& change);

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  static void send(httplib::Response& res, const Reply& reply);
  std::optional<Script> take_script(const std::string& method, const std::string& path);
  void answer_scripted(const httplib::Request& req, httplib::Response& res, const Script& script);
  void answer_stream(const httplib::Request& req, httplib::Response& res, std::vector<Piece> pieces,
                     bool stay_open, bool reset_after, const std::string& content_type,
                     bool endless = false);
  // Sleeps for `d` or until the server stops; false when it stopped.
  bool pause(std::chrono::milliseconds d);
  void reset_connection(const httplib::Request& req, bool before_answer);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  std::mutex mu_;  // guards everything below and the State
  std::condition_variable cv_;
  bool stopping_ = false;
  int released_generation_ = 0;
  std::vector<RecordedRequest> requests_;
  std::vector<std::pair<std::string, Script>> scripts_;  // "METHOD path" → script
  int open_streams_ = 0;
  int closed_by_client_ = 0;
  std::unique_ptr<State> state_;
};

}  // namespace qv::fake
