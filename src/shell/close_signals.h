// The signals by which the desktop asks the program to end: SIGTERM (a logout, kill), SIGINT (a
// terminal's Ctrl+C) and SIGHUP (a terminal that goes away). They usually reach the program's
// whole process group, or its whole session, at once: WebKit's web and network processes as well
// as the program. Left to their default action those would end at once, taking with them the
// words typed in the last moment and the page's final save, before the window could ask the page
// to close.
//
// So the program holds the three signals blocked from its first moment, in the main thread and
// every thread it starts, and reads them from a signalfd on the main loop instead. A blocked mask
// is inherited by every process the program starts, so WebKit's processes never see them either:
// they end when the program closes them, after the close path has run. A library thread begun
// before that (JavaScriptCore starts one while it loads) keeps them unblocked; one that reaches
// it is handed on to the main thread, to wait there for the watch. Processes started for the user
// (the desktop's browser or mail program) get the signals back before they run.
//
// Thread rules: hold_close_signals() runs on the main thread before the program starts any
// other thread; CloseSignalWatch lives on the main thread; release_close_signals() may run in a
// child between fork and exec (it only calls async-signal-safe functions).
#pragma once

#include <glib.h>

#include <functional>

namespace qv {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread, and so in every thread and process it
// starts afterwards, and hands those that reach another thread on to it. Aborts when that cannot
// be done.
void hold_close_signals();

// Unblocks the three signals in the calling thread (or the child about to exec).
void release_close_signals();

// Calls `on_signal` on the main loop once for every SIGTERM, SIGINT or SIGHUP the process
// receives while the watch lives. The signals must be held (hold_close_signals()).
class CloseSignalWatch {
 public:
  explicit CloseSignalWatch(std::function<void(int signum)> on_signal);
  ~CloseSignalWatch();
  CloseSignalWatch(const CloseSignalWatch&) = delete;
  CloseSignalWatch& operator=(const CloseSignalWatch&) = delete;

  // False when the signalfd could not be made (the signals then stay unheard).
  bool watching() const { return source_ != 0; }

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);

  std::function<void(int)> on_signal_;
  int fd_ = -1;
  guint source_ = 0;
};

}  // namespace qv
