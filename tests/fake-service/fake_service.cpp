#include "fake_service.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "fake_state.h"
#include "util/handle.h"

namespace qv::fake {

namespace {

// The one path that gets a streamed event answer without any script; a POST to it needs a valid
// bearer token.
constexpr const char* kAssistantPath = "/api/service-chat/docs/turn";
// Every held-open stream or pending delay occupies one pool thread for its whole length, so at
// most this many requests are served at the same time.
constexpr int kServerThreads = 128;

// ASCII only: other bytes pass through unchanged. This is enough to make header lookup by
// lower-case name work for ASCII names.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The path is the target up to the first '?': "/a/b?x=1" gives "/a/b", and with no '?' find
// returns npos and the whole target is kept. Names are lower-cased into a std::map, whose emplace
// does not overwrite, so a repeated header keeps only its first value.
RecordedRequest record_of(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.target = req.target;
  r.path = req.target.substr(0, req.target.find('?'));
  for (const auto& [name, value] : req.headers) r.headers.emplace(lower(name), value);
  r.body = req.body;
  return r;
}

// Reads the local (getsockname) or remote (getpeername) port of `fd`. It gives -1 for descriptors
// that are not sockets, for unconnected sockets on the remote side, and for non-IPv4 families, and
// -1 never equals a real port.
int peer_port(int fd, bool local) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  int rc = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                 : getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0 || addr.ss_family != AF_INET) return -1;
  return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// Whether "METHOD path" `key` matches the scripted `route`, whose "*" segments match any one
// segment.
bool route_matches(const std::string& route, const std::string& key) {
  std::size_t r = 0, k = 0;
  while (r < route.size() && k < key.size()) {
    if (route[r] == '*' && (r == 0 || route[r - 1] == '/')) {
      const std::size_t end = key.find('/', k);
      const std::size_t next = end == std::string::npos ? key.size() : end;
      if (next == k) return false;  // an empty segment is no id
      k = next;
      ++r;
      continue;
    }
    if (route[r] != key[k]) return false;
    ++r;
    ++k;
  }
  return r == route.size() && k == key.size();
}

}  // namespace

// An absent header and a header sent empty both give the empty string.
std::string RecordedRequest::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

// Nothing is bound or served until start().
FakeService::FakeService() : server_(new httplib::Server), state_(new State) {}

// Joins the server thread before the members go away; destroying a still-joinable std::thread
// would call std::terminate.
FakeService::~FakeService() { stop(); }

int FakeService::start(int port) {
  // Replaces the default task queue so the pool has kServerThreads threads.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  // Idle keep-alive connections are closed after one second.
  server_->set_keep_alive_timeout(1);
  // Every listed method on every path (the ".*" pattern) goes to handle().
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // Methods the server does not know never reach a handler; they are still recorded.
  server_->set_error_handler(
      httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response&) {
        // HEAD is listed because the server serves HEAD through the GET handlers, so handle() has
        // already recorded it. The error handler also runs for error answers that handle()
        // produced, and this set keeps those requests from being recorded a second time.
        static const std::set<std::string> known = {"GET",    "POST",    "PUT", "PATCH",
                                                    "DELETE", "OPTIONS", "HEAD"};
        if (!known.count(req.method)) {
          std::lock_guard lock(mu_);
          requests_.push_back(record_of(req));
        }
        // Unhandled lets the server produce its own default error answer.
        return httplib::Server::HandlerResponse::Unhandled;
      }));
  // bind_to_any_port returns the port chosen, or a negative value on failure. An explicit port is
  // kept only if binding to it succeeded.
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : 0;
  }
  // A negative port becomes 0, so failure is always reported as 0 and port_ stays 0.
  if (port_ <= 0) return port_ = 0;
  // Shared with the thread and set when listen_after_bind returns, including when it fails at
  // once. This keeps the wait below from spinning forever if the loop ends before is_running()
  // ever turns true.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, ended] {
    server_->listen_after_bind();
    ended->store(true);
  });
  // stop() does nothing to a server whose loop has not begun yet, which would then run forever:
  // a test that ended before the loop was scheduled hung in its tear-down.
  while (!server_->is_running() && !ended->load()) {
    // Polls every millisecond; this usually takes only a few rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return port_;
}

// stopping_ is set under mu_ before the notify, so pause() and held-open streams, whose wait
// predicates read it, see it and return early instead of waiting out their time. Only then is the
// server stopped and its thread joined. Calling this a second time is harmless: the thread is no
// longer joinable.
void FakeService::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

// Before a successful start, or after a failed one, this gives port 0.
std::string FakeService::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeService::script(const std::string& method, const std::string& path, Script script) {
  std::lock_guard lock(mu_);
  // Appends: take_script scans in insertion order, so an earlier script for the same route answers
  // until its `times` run out.
  scripts_.emplace_back(method + " " + path, std::move(script));
}

void FakeService::replace_script(const std::string& method, const std::string& path,
                                 Script script) {
  std::lock_guard lock(mu_);
  const std::string key = method + " " + path;
  // Removes only entries whose route text is exactly `key`; a wildcard route written differently
  // stays. Removal and insertion happen under one lock.
  std::erase_if(scripts_, [&](const auto& entry) { return entry.first == key; });
  scripts_.emplace_back(key, std::move(script));
}

void FakeService::clear_scripts() {
  std::lock_guard lock(mu_);
  scripts_.clear();
}

// Returns the first script whose route matches and that still has answers left. A `times` of -1 is
// never decremented, so it answers forever, and 0 is skipped. Example: with repeat(3), three
// requests get this script, and the fourth falls through to a later script or to none. The script
// is returned by value, after the stored count is decremented.
std::optional<Script> FakeService::take_script(const std::string& method, const std::string& path) {
  std::lock_guard lock(mu_);
  const std::string key = method + " " + path;
  for (auto& [route, script] : scripts_) {
    if (!route_matches(route, key) || script.times == 0) continue;
    if (script.times > 0) --script.times;
    return script;
  }
  return std::nullopt;
}

User FakeService::add_user(const std::string& email, const std::string& password,
                           const std::string& name) {
  std::lock_guard lock(mu_);
  // The id comes from the State's counter; users are keyed by id, so adding the same email twice
  // makes two users.
  User user{state_->next("usr_"), name, email, password};
  state_->users[user.id] = user;
  return user;
}

std::string FakeService::issue_refresh_token(const std::string& user_id) {
  std::lock_guard lock(mu_);
  std::string token = state_->next("rt_");
  // The token maps to the user id; /auth/refresh resolves it through this map.
  state_->refresh_tokens[token] = user_id;
  return token;
}

std::string FakeService::issue_access_token(const std::string& user_id) {
  std::lock_guard lock(mu_);
  std::string token = state_->next("at_");
  // Access tokens live in their own map, separate from the refresh tokens, so
  // revoke_access_tokens() leaves refresh tokens working.
  state_->access_tokens[token] = user_id;
  return token;
}

void FakeService::revoke_access_tokens() {
  std::lock_guard lock(mu_);
  // Clears every access token at once; refresh tokens are untouched, so a client can still
  // refresh.
  state_->access_tokens.clear();
}

bool FakeService::refresh_token_valid(const std::string& token) {
  std::lock_guard lock(mu_);
  return state_->refresh_tokens.count(token) > 0;
}

void FakeService::set_rotate_refresh_tokens(bool rotate) {
  std::lock_guard lock(mu_);
  state_->rotate_refresh_tokens = rotate;
}

std::vector<RecordedRequest> FakeService::requests() {
  std::lock_guard lock(mu_);
  // A copy is made under the lock, so callers can iterate it while requests keep arriving.
  return requests_;
}

// Compares the path exactly: no wildcards, unlike scripts. The query is ignored because `path`
// excludes it.
std::vector<RecordedRequest> FakeService::requests_to(const std::string& method,
                                                      const std::string& path) {
  std::vector<RecordedRequest> out;
  for (auto& r : requests()) {
    if (r.method == method && r.path == path) out.push_back(std::move(r));
  }
  return out;
}

std::size_t FakeService::count(const std::string& method, const std::string& path) {
  // Builds the whole filtered copy just to count it.
  return requests_to(method, path).size();
}

void FakeService::clear_requests() {
  std::lock_guard lock(mu_);
  requests_.clear();
}

int FakeService::open_streams() {
  std::lock_guard lock(mu_);
  return open_streams_;
}

int FakeService::closed_by_client() {
  std::lock_guard lock(mu_);
  return closed_by_client_;
}

std::optional<std::chrono::milliseconds> FakeService::wait_closed_by_client(
    int n, std::chrono::milliseconds timeout) {
  auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mu_);
  // The predicate is checked before waiting, so a count already reached returns about 0 ms. Each
  // stream's end notifies cv_ and wakes this wait.
  if (!cv_.wait_for(lock, timeout, [&] { return closed_by_client_ >= n; })) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

void FakeService::release_streams() {
  {
    std::lock_guard lock(mu_);
    // A held-open stream remembers the generation it saw and waits for a change. A release
    // therefore ends only streams open at that moment, and a stream opened afterwards waits for
    // the next release.
    ++released_generation_;
  }
  cv_.notify_all();
}

std::vector<std::string> FakeService::document_log(const std::string& doc_id) {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  auto it = state_->documents.find(doc_id);
  // An unknown document gives an empty log, just like a document with no updates.
  if (it == state_->documents.end()) return out;
  for (const LoggedUpdate& u : it->second.log) out.push_back(u.data);
  return out;
}

bool FakeService::pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  // wait_for with a predicate returns true when stopping_ became true, so the result is false on
  // stop. A zero `d` returns true at once unless the service is already stopping.
  return !cv_.wait_for(lock, d, [&] { return stopping_; });
}

void FakeService::reset_connection(const httplib::Request& req, bool before_answer) {
  // The server does not hand out its sockets: find this connection's among the process's open
  // descriptors by its two ports, and make its close a reset (linger 0). Before an answer, the
  // socket is also shut so that the server's own answer never goes out.
  Handle<DIR, closedir> dir(opendir("/proc/self/fd"));
  // If the descriptor list cannot be read, nothing happens and the connection ends normally.
  if (!dir) return;
  while (dirent* entry = readdir(dir.get())) {
    // atoi gives 0 for "." and "..", so the fd <= 2 test skips them along with the standard
    // streams.
    int fd = std::atoi(entry->d_name);
    // Local port equal to the service's port and remote port equal to the client's identifies one
    // loopback connection. The listening socket has no peer, so getpeername fails and gives -1,
    // which never matches.
    if (fd <= 2 || peer_port(fd, true) != port_ || peer_port(fd, false) != req.remote_port) {
      continue;
    }
    // Linger on with a zero timeout makes close() send a reset instead of an orderly end.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    if (before_answer) shutdown(fd, SHUT_RDWR);
    break;
  }
}

// Sharing control routes are tried first, then the other control routes; both are answered without
// being recorded.
void FakeService::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest record = record_of(req);
  if (std::optional<Reply> own = sharing_control_route(*this, record)) return send(res, *own);
  if (std::optional<Reply> control = control_route(*this, record)) return send(res, *control);
  {
    std::lock_guard lock(mu_);
    // Recorded before any script runs, so requests that are delayed, reset or cut still appear in
    // requests().
    requests_.push_back(record);
  }
  bool cut_body = false;
  if (std::optional<Script> script = take_script(record.method, record.path)) {
    // A false result means stop() began during the delay.
    if (!pause(script->delay)) {
      reset_connection(req, true);  // stopping: the delayed answer never comes
      return;
    }
    // Any status, including the 0 of Script::reset(), replaces the route's answer entirely.
    if (script->status) return answer_scripted(req, res, *script);
    // A script without a status only delays the answer or marks it to be cut; the normal route
    // still does its work below.
    cut_body = script->cut_body;
  }
  if (record.path == kAssistantPath && record.method == "POST") {
    std::unique_lock lock(mu_);
    // The lock covers only the token check.
    if (!state_->bearer(record)) {
      lock.unlock();
      return send(res, error_reply(401, "UNAUTHORIZED", "Not signed in"));
    }
    lock.unlock();
    AssistantTurn turn = assistant_turn(record);
    return answer_stream(req, res, std::move(turn.pieces), turn.stay_open, false,
                         "text/event-stream");
  }
  std::optional<Reply> reply;
  {
    std::lock_guard lock(mu_);
    // Routes are tried in this order under the lock; the first one that claims the request answers
    // it.
    reply = auth_route(*state_, record);
    if (!reply) reply = sharing_route(*state_, record);
    if (!reply) reply = documents_route(*state_, record);
  }
  if (!reply) reply = error_reply(404, "NOT_FOUND", "No such route");
  // The normal answer is sent as one chunk holding half its JSON text (a 40-byte body sends 20
  // bytes), after which reset_after resets the connection. With no body, an empty chunk is sent
  // before the reset. The route's status is kept.
  if (cut_body) {
    const std::string whole = reply->body ? dump_json(*reply->body) : std::string();
    res.status = reply->status;
    return answer_stream(req, res, {{whole.substr(0, whole.size() / 2)}}, false, true,
                         "application/json");
  }
  send(res, *reply);
}

void FakeService::send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  // With no body, no content is set, so an answer such as 204 goes out empty.
  if (reply.body) res.set_content(dump_json(*reply.body), "application/json");
}

void FakeService::with_state(const std::function<void(State&)>& change) {
  std::lock_guard lock(mu_);
  // `change` runs while mu_ is held, and std::mutex is not recursive, so it must not call
  // FakeService methods that lock mu_.
  change(*state_);
}

void FakeService::answer_scripted(const httplib::Request& req, httplib::Response& res,
                                  const Script& script) {
  // The 500 never reaches the client, because the socket is shut before the server writes it.
  if (script.reset_before) {
    reset_connection(req, true);
    res.status = 500;
    return;
  }
  res.status = *script.status;
  // Streaming is used whenever there are pieces, a held-open body or a reset after the end.
  // endless applies only when there are pieces, so an empty piece list cannot loop forever without
  // writing.
  if (!script.pieces.empty() || script.stay_open || script.reset_after) {
    return answer_stream(req, res, script.pieces, script.stay_open, script.reset_after,
                         script.content_type, script.endless && !script.pieces.empty());
  }
  // These answers have no body on the wire: one sent anyway would be read as the start of the
  // next answer on the connection.
  if (script.body.empty() || *script.status == 204 || *script.status == 304) {
    res.body.clear();
    if (!script.content_type.empty()) res.set_header("Content-Type", script.content_type);
    return;
  }
  // This path is reached only with a non-empty body and a status other than 204 or 304.
  res.set_content(script.body, script.content_type);
}

void FakeService::answer_stream(const httplib::Request& req, httplib::Response& res,
                                std::vector<Piece> pieces, bool stay_open, bool reset_after,
                                const std::string& content_type, bool endless) {
  // The provider runs while the server writes the answer, before `req` goes away.
  res.set_chunked_content_provider(
      content_type, [this, pieces = std::move(pieces), stay_open, reset_after, endless, &req](
                        size_t, httplib::DataSink& sink) {
        {
          std::lock_guard lock(mu_);
          // Counted when the server starts writing the body, not when the request arrived.
          ++open_streams_;
        }
        bool client_gone = false;
        bool ended = true;
        // Runs once unless `endless` is set. Endless keeps repeating the pieces until a write
        // fails or stop() cuts a pause short.
        do {
          for (const Piece& piece : pieces) {
            // A false pause means the service is stopping; the body is then left unfinished.
            if (!pause(piece.pause)) {
              ended = false;
              break;
            }
            // A failed write means the client closed the connection.
            if (!sink.write(piece.bytes.data(), piece.bytes.size())) {
              client_gone = true;
              break;
            }
          }
        } while (endless && ended && !client_gone);
        if (stay_open && !client_gone && ended) {
          std::unique_lock lock(mu_);
          const int generation = released_generation_;
          // Polls writability every 5 ms without the lock, to notice a client that left. The cv_
          // wait also wakes early on release_streams() or stop().
          while (!stopping_ && released_generation_ == generation) {
            lock.unlock();
            if (!sink.is_writable()) {
              client_gone = true;
              lock.lock();
              break;
            }
            lock.lock();
            cv_.wait_for(lock, std::chrono::milliseconds(5));
          }
          // A stream ended by stop() counts as not ended, so no final chunk is sent.
          if (stopping_) ended = false;
        }
        {
          std::lock_guard lock(mu_);
          --open_streams_;
          // Only client disconnects are counted here; streams ended by stop() are not.
          if (client_gone) ++closed_by_client_;
        }
        // Wakes wait_closed_by_client() and any other waiters on cv_.
        cv_.notify_all();
        // Returning false aborts the chunked body without its terminating chunk.
        if (client_gone || !ended) return false;
        if (reset_after) {
          // Give the client time to read what was sent: a reset
          // discards unread data.
          pause(std::chrono::milliseconds(50));
          // false: the socket is not shut, so the data already written can still be read, and the
          // close then resets.
          reset_connection(req, false);
          return false;
        }
        // done() writes the terminating chunk, so the client sees a complete body.
        sink.done();
        return true;
      });
}

}  // namespace qv::fake
