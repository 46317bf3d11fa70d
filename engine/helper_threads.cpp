#include "engine/helper_threads.h"

#include <system_error>

std::thread StartThread(std::function<void()> run) { return std::thread(std::move(run)); }

unsigned HelperThreads::Add(Work work) {
    Stop();
    works_.emplace_back(nextId_, std::move(work));
    return nextId_++;
}

void HelperThreads::Remove(unsigned id) {
    Stop();
    for (auto it = works_.begin(); it != works_.end(); ++it)
        if (it->first == id) {
            works_.erase(it);
            return;
        }
}

void HelperThreads::Start() {
    if (!threads_.empty() || works_.empty()) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // WebAssembly without threads starts none, and aborts where the system's
    // refusal would be caught elsewhere: the callers do all the work.
    startable_ = 0;
#endif
    stop_.store(false);
    for (unsigned t = 0; t < startable_; ++t) {
        try {
            // Counted awake from the start: it looks for work before it sleeps.
            awake_.fetch_add(1);
            threads_.push_back(start_([this, t] { Run(t); }));
        } catch (const std::system_error&) {
            awake_.fetch_sub(1);
            // Asking again, chunk after chunk, would only fail again.
            startable_ = t;
        }
    }
}

void HelperThreads::Stop() {
    if (threads_.empty()) return;
    stop_.store(true);
    waiter_.WakeAll();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

bool HelperThreads::Pending() const {
    for (const auto& work : works_)
        if (work.second.pending()) return true;
    return false;
}

void HelperThreads::Run(unsigned thread) {
    for (;;) {
        const auto ready = [this] { return stop_.load() || Pending(); };
        if (kPatience.count() == 0 || !PollBriefly(ready, kPatience)) {
            // Counted out before it looks at the work for the last time, and
            // the owner looks at the count after making work pending: one of
            // the two sees the other's change.
            awake_.fetch_sub(1);
            waiter_.WaitUntil(ready);
            awake_.fetch_add(1);
        }
        // A piece of each part's work in turn, until none has any: a thread
        // stops between pieces, never inside one.
        for (bool did = true; did && !stop_.load();) {
            did = false;
            for (const auto& work : works_) did = work.second.step(thread) || did;
        }
        if (stop_.load()) {
            awake_.fetch_sub(1);
            return;
        }
    }
}
