// The next files of the list made ahead (see MakeAhead in output_file.h).
#include "engine/output_file.h"

#include <deque>
#include <system_error>

struct MakeAhead::Shared {
    struct Asked {
        uint32_t index;
        std::string path;
        bool made = false;
        int file = -1;
        bool taken = false;  // no file made, for a name stands at the path
    };
    Waiter waiter;
    WaitLock mutex;           // guards the fields below
    std::deque<Asked> asked;  // in the order asked; the thread makes them in turn
    bool stop = false;

    // The first one asked that is not made yet; null when there is none.
    Asked* Next() {
        for (Asked& a : asked)
            if (!a.made) return &a;
        return nullptr;
    }
};

MakeAhead::MakeAhead(ThreadStarter start) : shared_(new Shared) {
    try {
        thread_ = start([s = shared_.get()] {
            for (;;) {
                std::string path;
                s->waiter.WaitUntil([s] {
                    std::lock_guard<WaitLock> lock(s->mutex);
                    return s->stop || s->Next() != nullptr;
                });
                {
                    std::lock_guard<WaitLock> lock(s->mutex);
                    if (s->stop) return;
                    path = s->Next()->path;
                }
                bool taken = false;
                const int file = CreateNewFile(path, &taken);
                {
                    // Only this thread takes away what is not made: the first not made
                    // is still the one it made.
                    std::lock_guard<WaitLock> lock(s->mutex);
                    Shared::Asked* a = s->Next();
                    a->file = file;
                    a->taken = taken;
                    a->made = true;
                }
                s->waiter.WakeAll();
            }
        });
    } catch (const std::system_error&) {
        // Nothing is asked of a thread that is not there (Make).
    }
}

MakeAhead::~MakeAhead() {
    Drop(UINT32_MAX);
    if (!thread_.joinable()) return;
    {
        std::lock_guard<WaitLock> lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->waiter.WakeAll();
    thread_.join();
}

void MakeAhead::Make(uint32_t index, const std::string& path) {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<WaitLock> lock(shared_->mutex);
        shared_->asked.push_back({index, path});
    }
    shared_->waiter.WakeAll();
}

bool MakeAhead::Asked(uint32_t index) const {
    std::lock_guard<WaitLock> lock(shared_->mutex);
    for (const Shared::Asked& a : shared_->asked)
        if (a.index == index) return true;
    return false;
}

int MakeAhead::Take(uint32_t index, const std::string& path, bool* taken) {
    Drop(index);
    Shared* s = shared_.get();
    {
        std::lock_guard<WaitLock> lock(s->mutex);
        if (s->asked.empty() || s->asked.front().index != index || s->asked.front().path != path)
            return CreateNewFile(path, taken);
    }
    s->waiter.WaitUntil([s] {
        std::lock_guard<WaitLock> lock(s->mutex);
        return s->asked.front().made;
    });
    std::lock_guard<WaitLock> lock(s->mutex);
    const int file = s->asked.front().file;
    if (taken) *taken = s->asked.front().taken;
    s->asked.pop_front();
    return file;
}

void MakeAhead::Drop(uint32_t before) {
    Shared* s = shared_.get();
    for (;;) {
        {
            std::lock_guard<WaitLock> lock(s->mutex);
            if (s->asked.empty() || s->asked.front().index >= before) return;
        }
        s->waiter.WaitUntil([s] {
            std::lock_guard<WaitLock> lock(s->mutex);
            return s->asked.front().made;
        });
        Shared::Asked a;
        {
            std::lock_guard<WaitLock> lock(s->mutex);
            a = s->asked.front();
            s->asked.pop_front();
        }
        if (a.file >= 0) RemoveNewFile(a.file, a.path);
    }
}
