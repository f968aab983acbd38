#pragma once

#include <functional>

// The threads that do the start-up's work beside the GUI thread, made before
// the application object: once other threads run, making one can cost the
// GUI thread milliseconds. Work handed to them is an HxOnceJob, so that
// whoever needs a result before a worker has begun it does it itself.
namespace HxStartupWorkers {

// GUI thread, before the application object exists: starts the workers. The
// application object stops them as it ends.
void start();

// Any thread: queues the work for the next free worker; without workers, it
// is left to whoever needs its result.
void post(std::function<void()> work);

// Any thread: ends the workers once the work they have begun is done; work
// not begun is dropped, as nobody needs it any more.
void stop();

} // namespace HxStartupWorkers
