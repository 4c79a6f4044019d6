// Two measures of the stream relay against the account service fake on 127.0.0.1:
//  1. local API latency (GET documents, 100 documents in the store) with no stream open, then
//     with 50 streams open that each deliver a chunk every 20 ms: called directly, and as the
//     command runs it (a runtime task whose answer is awaited);
//  2. stream abort: from cloud_stream_abort to the relay task's end, and to the service seeing
//     its connection closed (the fake looks every 5 ms).
//
// Usage: bench_cloud_streams [calls]   (default 2000 local API calls per case)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/cloud_commands.h"
#include "cloud/session.h"
#include "fake_service.h"
#include "runtime/runtime.h"
#include "store/router.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Both measures script the fake service on this path, and every cloud_stream call below posts its
// turn to it.
constexpr const char* kTurn = "/api/service-chat/docs/turn";
constexpr int kStreams = 50;

// Counts every chunk relayed to it. The counter is atomic because relay tasks increment it while
// the main thread sums the counters of all channels.
class CountingChannel : public qv::Channel {
 public:
  void send(const std::string&) override { ++events; }
  std::atomic<long> events{0};
};

struct Stats {
  double median_us, p99_us, max_us;
};

// Sorts a copy. The median is the upper middle element for an even count, and p99 is index
// min(n-1, n*99/100): for 2000 samples that is index 1980, and for 30 samples it is 29, the
// maximum. The vector must not be empty.
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The first loop times run_local_api on the calling thread. The second loop spawns one runtime
// task per call and blocks on its promise, so it also counts spawning, scheduling and the
// hand-back of the status. A failed spawn prints and returns without any results.
void measure_local_api(qv::Store& store, int calls, const char* label) {
  std::vector<double> direct, as_task;
  for (int i = 0; i < calls; ++i) {
    auto start = Clock::now();
    auto answer = qv::run_local_api(store, "GET", "documents?limit=30", nullptr);
    direct.push_back(micros(Clock::now() - start));
    if (answer.status != 200) std::printf("unexpected status %d\n", answer.status);
  }
  for (int i = 0; i < calls; ++i) {
    auto start = Clock::now();
    std::promise<int> done;
    auto task = qv::spawn([&](qv::AbortSignal&) {
      done.set_value(qv::run_local_api(store, "GET", "documents?limit=30", nullptr).status);
    });
    if (!task.ok()) {
      std::printf("the task did not start: %s\n", task.error().message.c_str());
      return;
    }
    // Blocking here keeps `done` and `store`, which the task captures by reference, alive until
    // the task has set the value. It also means no more than one call is ever in flight.
    done.get_future().get();
    as_task.push_back(micros(Clock::now() - start));
  }
  Stats d = stats(direct), t = stats(as_task);
  std::printf("%-22s direct: median %7.1f us  p99 %7.1f us  max %7.1f us\n", label, d.median_us,
              d.p99_us, d.max_us);
  std::printf("%-22s task:   median %7.1f us  p99 %7.1f us  max %7.1f us\n", label, t.median_us,
              t.p99_us, t.max_us);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for a non-numeric argument. The max clamps that to 1, so stats always gets at
  // least one sample.
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  qv::fake::FakeService fake;
  if (fake.start() == 0) return 1;
  // The process id in the name keeps runs started at the same time from sharing one store.
  auto dir =
      std::filesystem::temp_directory_path() / ("qv-bench-streams-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  {
    // This scope ends the AppState, and with it the store and cloud state, before the fake is
    // stopped and the directory removed.
    qv::AppState app;
    app.store = *qv::open_store((dir / "docs.sqlite3").string());
    app.cloud = qv::make_cloud_state(fake.base_url(), *qv::HttpClient::create());
    app.cloud->key_service = "qv-bench-" + std::to_string(getpid());
    qv::fake::User user = fake.add_user("bench@example.com", "pw", "Bench");
    qv::set_access_token(*app.cloud, fake.issue_access_token(user.id));
    // One hundred documents give the "limit=30" listing a full page to return.
    for (int i = 0; i < 100; ++i) {
      qv::run_local_api(*app.store, "POST", "documents",
                        qv::Json{{"title", "Doc " + std::to_string(i)}});
    }

    measure_local_api(*app.store, calls, "no stream open");

    // 100000 pieces 20 ms apart last about 2000 s per stream, far longer than the measure, so no
    // stream ends inside the window.
    qv::fake::Script busy = qv::fake::Script::reply(200, "", "text/event-stream");
    for (int i = 0; i < 100000; ++i)
      busy.pieces.push_back({"data: {\"type\":\"text\"}\n\n", milliseconds(20)});
    fake.script("POST", kTurn, busy);
    std::vector<std::shared_ptr<CountingChannel>> channels;
    for (int i = 0; i < kStreams; ++i) {
      channels.push_back(std::make_shared<CountingChannel>());
      const std::string id = "s" + std::to_string(i);
      auto answer = qv::commands::cloud_stream(
          app, id, qv::commands::register_stream_call(app, id, channels.back()), kTurn, nullptr,
          channels.back());
      // An opened stream answers with JSON holding "body":null. Any other answer, or an error,
      // ends the program.
      if (!answer.ok() || answer->find("\"body\":null") == std::string::npos) {
        std::printf("stream %d did not open: %s\n", i, answer.ok() ? answer->c_str() : "");
        return 1;
      }
    }
    // Gives all 50 streams time to reach steady delivery before counting starts.
    std::this_thread::sleep_for(milliseconds(200));
    long before = 0;
    for (auto& c : channels) before += c->events;
    auto window = Clock::now();
    measure_local_api(*app.store, calls, "50 streams open");
    // At full speed, 50 streams each sending 50 chunks a second give 2500 chunks per second, so a
    // lower figure means the relay fell behind.
    long after = 0;
    for (auto& c : channels) after += c->events;
    std::printf("%-22s %ld chunks relayed during the measure (%.0f per second)\n", "",
                after - before,
                (after - before) / std::chrono::duration<double>(Clock::now() - window).count());
    // Aborts every stream, then waits up to 10 s for the fake to count 50 closes, so the abort
    // rounds do not run next to leftover streams.
    for (int i = 0; i < kStreams; ++i)
      (void)qv::commands::cloud_stream_abort(app, "s" + std::to_string(i));
    fake.wait_closed_by_client(kStreams, std::chrono::seconds(10));

    // Abort latency.
    fake.clear_scripts();
    // One chunk, then the connection stays open, so each stream ends only through
    // cloud_stream_abort.
    qv::fake::Script open = qv::fake::Script::reply(200, "", "text/event-stream");
    open.pieces = {{"data: first\n\n"}};
    open.stay_open = true;
    fake.script("POST", kTurn, open);
    std::vector<double> stopped, closed;
    // Closes already counted. Round r therefore waits for base + r + 1, e.g. base 50 gives 51 in
    // round 0.
    const int base = fake.closed_by_client();
    for (int round = 0; round < 30; ++round) {
      auto channel = std::make_shared<CountingChannel>();
      (void)qv::commands::cloud_stream(
          app, "a", qv::commands::register_stream_call(app, "a", channel), kTurn, nullptr, channel);
      while (channel->events == 0) std::this_thread::sleep_for(milliseconds(1));
      // The handle is read under streams_mu before the abort, so this round's relay task is in
      // hand while its end is polled.
      qv::TaskHandle relay;
      {
        std::lock_guard lock(app.cloud->streams_mu);
        relay = app.cloud->streams["a"].task;
      }
      // Timing starts only after the first chunk arrived, so every round aborts a fully open
      // stream.
      auto start = Clock::now();
      (void)qv::commands::cloud_stream_abort(app, "a");
      while (!relay.is_finished()) std::this_thread::sleep_for(std::chrono::microseconds(50));
      stopped.push_back(micros(Clock::now() - start));
      // The close time includes the fake's 5 ms polling, so it is only accurate to about 5 ms, and
      // it is printed in milliseconds.
      fake.wait_closed_by_client(base + round + 1, std::chrono::seconds(5));
      closed.push_back(micros(Clock::now() - start));
    }
    Stats s = stats(stopped), c = stats(closed);
    std::printf("abort → relay stopped:  median %7.1f us  p99 %7.1f us  max %7.1f us\n",
                s.median_us, s.p99_us, s.max_us);
    std::printf("abort → service saw close: median %6.1f ms  max %6.1f ms\n", c.median_us / 1000,
                c.max_us / 1000);
  }
  fake.stop();
  std::filesystem::remove_all(dir);
  return 0;
}
