// The next file of the list made ahead, on a thread of its own, while the
// driver writes the one before it. Under Wine the making of a file that is
// not there reads the whole directory (to find a name that differs only in
// case), and the destination grows with every file: on the driver's thread
// that cost as much as reading and expanding the package.
#include "platform/pipeline/pipeline.h"
#include "unpack/internal.h"

HFILE CreateOutput(const char* path, DWORD creation) {
  QuietErrorMode quiet;
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR
                                      : static_cast<HFILE>(reinterpret_cast<intptr_t>(file));
}

struct MakeAhead::Shared {
  Waiter waiter;
  std::mutex mutex;  // guards the fields below
  std::string path;  // the file asked for, until it is taken
  bool asked = false, made = false, stop = false;
  HFILE file = HFILE_ERROR;
};

MakeAhead::MakeAhead() : shared_(new Shared) {
  thread_ = std::thread([s = shared_.get()] {
    for (;;) {
      std::string path;
      s->waiter.WaitUntil([s] {
        std::lock_guard<std::mutex> lock(s->mutex);
        return s->stop || (s->asked && !s->made);
      });
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->stop) return;
        path = s->path;
      }
      const HFILE file = CreateOutput(path.c_str(), CREATE_NEW);
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->file = file;
        s->made = true;
      }
      s->waiter.WakeAll();
    }
  });
}

MakeAhead::~MakeAhead() {
  Drop();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->waiter.WakeAll();
  thread_.join();
}

void MakeAhead::Make(const char* path) {
  Drop();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->path = path;
    shared_->asked = true;
    shared_->made = false;
  }
  shared_->waiter.WakeAll();
}

HFILE MakeAhead::Take(const char* path) {
  Shared* s = shared_.get();
  if (!s->asked || s->path != path) return CreateOutput(path, CREATE_NEW);
  s->waiter.WaitUntil([s] {
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->made;
  });
  s->asked = false;
  return s->file;
}

void MakeAhead::Drop() {
  Shared* s = shared_.get();
  if (!s->asked) return;
  const HFILE file = Take(s->path.c_str());
  if (file == HFILE_ERROR) return;
  QuietErrorMode quiet;
  _lclose(file);
  DeleteFileA(s->path.c_str());
}
