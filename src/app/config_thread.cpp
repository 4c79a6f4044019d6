/*
 * Builds the AppContext on its own thread with a set stack size and waits for the result. The
 * caller blocks in pthread_join while the thread writes into a Job on the caller's stack. The
 * program ends through fatal when the thread cannot be created or no context comes out.
 */
#include "app/config_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "app/process_prep.h"
#include "util/fatal.h"

namespace qv {
namespace {

struct Job {
  AssetTable assets;
  std::span<const uint8_t> icon_rgba;
  std::optional<AppContext> context;
};

void* build(void* p) {
  auto* job = static_cast<Job*>(p);
  pthread_setname_np(pthread_self(), "qv-config");
  watch_thread_stack("qv-config");
  // An exception is printed and leaves the context empty, so the caller then ends in fatal.
  try {
    job->context = build_app_context(job->assets, job->icon_rgba);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fatal: building the configuration: %s\n", e.what());
  }
  unwatch_thread_stack();
  return nullptr;
}

}  // namespace

AppContext build_app_context_on_thread(AssetTable assets, std::span<const uint8_t> icon_rgba) {
  // The Job lives on this stack, and the join below finishes before the function returns.
  Job job{assets, icon_rgba, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kConfigThreadStackBytes);
  pthread_t thread;
  // The thread is created only if the stack size was accepted.
  if (rc == 0) rc = pthread_create(&thread, &attr, build, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.context) {
    fatal("the generated application configuration failed during its creation");
  }
  return std::move(*job.context);
}

}  // namespace qv
