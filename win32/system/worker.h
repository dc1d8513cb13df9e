// The program's one worker thread: file work that may wait on the disk runs
// there, and what is to follow runs back on the windows' thread, so the
// windows keep answering while a file is locked or a folder slow.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>

namespace halvorn::win32 {

class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Windows' thread only. Queues `job` for the worker thread (started on
    // first use); once it has run, `done` runs on this thread when its
    // messages are next taken, followed by `afterDone`. Jobs run one at a
    // time, in the order given.
    void run(std::function<void()> job, std::function<void()> done);

    // Windows' thread only: no job waiting, running, or with its `done`
    // still to call.
    bool idle() const { return outstanding_ == 0; }

    // Windows' thread only. Drops the jobs not yet begun and the `done` of
    // every job, waits for the running job to end (a file being written is
    // finished, never cut off) and ends the thread. Nothing is called after.
    void stop();

    // Windows' thread only. The session ends (logoff, shutdown), and the
    // system ends the process soon after: the same as stop, but the running
    // job gets at most `wait` ms. True when it ended within that time.
    bool stopWithin(DWORD wait);

    // Called on the windows' thread after each `done`.
    std::function<void()> afterDone;

private:
    struct Task {
        std::function<void()> job;
        std::function<void()> done;
    };

    static unsigned __stdcall threadMain(void* self);
    static LRESULT CALLBACK notifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool start();
    void work();
    void deliverFinished();

    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE wake_;
    std::deque<std::unique_ptr<Task>> waiting_;   // under lock_
    std::deque<std::unique_ptr<Task>> finished_;  // under lock_
    bool stopping_ = false;                       // under lock_
    HANDLE thread_ = nullptr;
    HWND notify_ = nullptr;   // message-only window of the windows' thread
    int outstanding_ = 0;     // windows' thread only
    bool stopped_ = false;    // windows' thread only
};

}  // namespace halvorn::win32
