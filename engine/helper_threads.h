// The threads beside the caller's that the engine's pipeline shares (see
// pipeline.h).
#ifndef TAV_ENGINE_HELPER_THREADS_H
#define TAV_ENGINE_HELPER_THREADS_H

#include "engine/wait.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

// Starts a thread that runs `run`, or throws std::system_error when the
// system starts none (a limit on the process's threads, a system without
// them). StartThread is the system's; tests put one that fails in its place.
using ThreadStarter = std::function<std::thread(std::function<void()> run)>;
std::thread StartThread(std::function<void()> run);

// The threads beside the caller's that the pipeline's parts share: each
// part gives them its work, and a thread does a piece of each part's in
// turn, sleeping only when no part has any. One thread that writes the files
// and expands chunks sleeps and is woken far less often than a writer and a
// worker that each catch up with the caller apart, and so costs less
// processor time for the same work. The threads start when a part first needs them; the
// parts are added, removed and the threads started from the owner's thread
// alone, and the helper threads outlive the parts given them. When the
// system starts fewer threads than asked, or none, the run goes on with
// those it has: every part's caller does the work that no helper takes.
class HelperThreads {
public:
    // One part's work: `step` does one piece of it on helper thread number
    // `thread`, when there is one, and says whether it did; `pending` says
    // whether there is one, and is looked at before a thread sleeps.
    struct Work {
        std::function<bool(unsigned thread)> step;
        std::function<bool()> pending;
    };

    explicit HelperThreads(unsigned threads, ThreadStarter start = StartThread)
        : count_(threads > 0 ? threads : 1), startable_(count_), start_(std::move(start)) {}
    ~HelperThreads() { Stop(); }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    unsigned count() const { return count_; }
    // Adds a part's work, or removes it (by the number Add gave): threads at
    // work finish the piece they have and stop; a part that needs them
    // again starts them.
    unsigned Add(Work work);
    void Remove(unsigned id);
    // Starts the threads, unless they run: as many as the system starts,
    // and after it has once started fewer, no more than that.
    void Start();
    // Called by the owner after making work pending: wakes a sleeping
    // thread when none is awake. A thread awake looks for work before it
    // sleeps, and wakes another when it takes a piece and more is left
    // (WakeAnother): the owner, whose thread the run waits for, makes a call
    // into the system only when every helper sleeps.
    void Wake() {
        if (awake_.load() == 0) waiter_.Wake();
    }
    // Called by a helper that took a piece of work and left more pending:
    // wakes a sleeping thread, if any, for it.
    void WakeAnother() { waiter_.Wake(); }

private:
    // How long a thread with nothing to do looks for work before it sleeps:
    // several chunks' reading where waking a sleeper is dear (on Windows,
    // and under Wine a call to its server each time); none where it is a
    // cheap futex, since the spinning would cost more processor time than
    // it saves.
#ifdef _WIN32
    static constexpr std::chrono::microseconds kPatience{200};
#else
    static constexpr std::chrono::microseconds kPatience{0};
#endif
    void Run(unsigned thread);
    bool Pending() const;
    void Stop();

    const unsigned count_;
    unsigned startable_;  // the threads Start asks for
    ThreadStarter start_;
    std::vector<std::pair<unsigned, Work>> works_;  // by the numbers Add gave
    unsigned nextId_ = 0;
    std::vector<std::thread> threads_;
    Waiter waiter_;
    // The threads started and not asleep (at work, looking for work, or
    // waiting for a processor).
    std::atomic<unsigned> awake_{0};
    std::atomic<bool> stop_{false};
};

#endif  // TAV_ENGINE_HELPER_THREADS_H
