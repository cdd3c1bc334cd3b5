#pragma once
// Stands in for the messages that worker threads post to a window of the user-interface thread
// (the completions of web requests and of background commands): every process, manager and child
// alike, has this one queue, whether or not it has such a window. What it promises:
// - ZebPostToUIThread may be called from any thread and never waits for the user-interface
//   thread; tasks run on the user-interface thread one after another, first posted first run;
// - with a Qt application the queue is served from its event loop (modal loops included); without
//   one, tasks wait until ZebRunUIThreadTasks is called;
// - a task that throws is logged and dropped, and the tasks after it still run.
// The user-interface thread is the process's main thread (the one Qt's application lives on).
#include <chrono>
#include <cstddef>
#include <functional>

// Queues the task for the user-interface thread. Any thread.
void ZebPostToUIThread(std::function<void()> task);

// Readies the waking of Qt's event loop; called on the user-interface thread before work starts
// that will post from a worker (starting a fetch or a background command does). Idempotent.
void ZebPrepareUIThreadQueue();

// Runs the tasks queued when it was called, in order; tasks they post wait for the next turn.
// Returns how many ran. User-interface thread only.
int ZebRunUIThreadTasks();

// Waits until a task is queued or the time passes; true when one is queued. For loops that serve
// the queue without Qt's event loop (tests, waits outside the loop).
bool ZebWaitForUIThreadTask(std::chrono::milliseconds timeout);

// How many tasks wait. Any thread.
std::size_t ZebUIThreadTasksQueued();

// Whether the calling thread is the user-interface thread.
bool ZebIsUIThread() noexcept;
