// Process preparation, done first thing in main: the few process-wide settings that the rest of
// the program relies on.
//  - Closed standard descriptors 0–2 are reopened on "/dev/null", so that no file the program
//    opens later lands on them and receives stray output.
//  - SIGPIPE is ignored: a write to a peer that went away fails with EPIPE instead of ending the
//    process (the HTTP client and the stream relay rely on this).
//  - Stack overflow: SIGSEGV/SIGBUS handlers on an alternate stack report a fault in a thread's
//    guard page by the thread's name before aborting; any other fault gets the default action.
// The first two abort the process when they cannot be done.
//
// Thread rules: prepare_process() runs on the main thread before any other thread exists.
#pragma once

namespace qv {

void prepare_process();

// Gives the calling thread an alternate signal stack and records its guard page under `name`,
// so that its overflow is reported. Threads that the program starts itself call it first.
// The name must live as long as the thread.
void watch_thread_stack(const char* name);

// Releases what watch_thread_stack set up for the calling thread; call before the thread ends.
void unwatch_thread_stack();

}  // namespace qv
