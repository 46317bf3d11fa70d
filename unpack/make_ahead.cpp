// The next files of the list made ahead, on a thread of their own, while the
// driver writes the one before them. Under Wine the making of a file that is
// not there reads the whole directory (to find a name that differs only in
// case), and the destination grows with every file: on the driver's thread
// that cost as much as reading and expanding the package, and later files
// take longer to make than to write.
#include <deque>
#include <system_error>

#include "engine/pipeline.h"
#include "unpack/internal.h"

HFILE CreateOutput(const char* path, bool* taken) {
  QuietErrorMode quiet;
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  if (taken)
    *taken = file == INVALID_HANDLE_VALUE &&
             (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR
                                      : static_cast<HFILE>(reinterpret_cast<intptr_t>(file));
}

struct MakeAhead::Shared {
  struct Asked {
    uint32_t index;
    std::string path;
    bool made = false;
    HFILE file = HFILE_ERROR;
    bool taken = false;  // no file made, for a name stands at the path
  };
  Waiter waiter;
  WaitLock mutex;            // guards the fields below
  std::deque<Asked> asked;   // in the order asked; the thread makes them in turn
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
        const HFILE file = CreateOutput(path.c_str(), &taken);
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

void MakeAhead::Make(uint32_t index, const char* path) {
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

HFILE MakeAhead::Take(uint32_t index, const char* path, bool* taken) {
  Drop(index);
  Shared* s = shared_.get();
  {
    std::lock_guard<WaitLock> lock(s->mutex);
    if (s->asked.empty() || s->asked.front().index != index || s->asked.front().path != path)
      return CreateOutput(path, taken);
  }
  s->waiter.WaitUntil([s] {
    std::lock_guard<WaitLock> lock(s->mutex);
    return s->asked.front().made;
  });
  std::lock_guard<WaitLock> lock(s->mutex);
  const HFILE file = s->asked.front().file;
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
    if (a.file == HFILE_ERROR) continue;
    QuietErrorMode quiet;
    _lclose(a.file);
    DeleteFileA(a.path.c_str());
  }
}
