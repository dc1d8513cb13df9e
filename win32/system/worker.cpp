#include "win32/system/worker.h"

#include <process.h>

namespace halvorn::win32 {
namespace {

constexpr wchar_t kNotifyClass[] = L"HalvornWorkerNotify";
// Posted by the worker after each job: finished jobs wait for their `done`.
constexpr UINT kJobFinished = WM_APP + 0x40;

class Locked {
public:
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Locked() { LeaveCriticalSection(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

}  // namespace

Worker::Worker() {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&wake_);
}

Worker::~Worker() {
    stop();
    DeleteCriticalSection(&lock_);
}

bool Worker::start() {
    if (thread_) return true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = notifyProc;
    cls.hInstance = instance;
    cls.lpszClassName = kNotifyClass;
    RegisterClassExW(&cls);  // fails harmlessly when another worker registered it
    notify_ = CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!notify_) return false;
    SetWindowLongPtrW(notify_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Through the C runtime, which then sets up its own per-thread data.
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadMain, this, 0, nullptr));
    if (!thread_) {
        DestroyWindow(notify_);
        notify_ = nullptr;
        return false;
    }
    return true;
}

void Worker::run(std::function<void()> job, std::function<void()> done) {
    if (stopped_) return;
    auto task = std::make_unique<Task>();
    task->job = std::move(job);
    task->done = std::move(done);
    if (!start()) {
        // Without a thread the work still gets done, as it always was: on
        // this thread, the windows waiting meanwhile.
        task->job();
        task->done();
        if (afterDone) afterDone();
        return;
    }
    ++outstanding_;
    {
        Locked locked(lock_);
        waiting_.push_back(std::move(task));
    }
    WakeConditionVariable(&wake_);
}

unsigned __stdcall Worker::threadMain(void* self) {
    static_cast<Worker*>(self)->work();
    return 0;
}

void Worker::work() {
    for (;;) {
        std::unique_ptr<Task> task;
        {
            Locked locked(lock_);
            while (!stopping_ && waiting_.empty()) SleepConditionVariableCS(&wake_, &lock_, INFINITE);
            if (stopping_) return;
            task = std::move(waiting_.front());
            waiting_.pop_front();
        }
        task->job();
        {
            Locked locked(lock_);
            finished_.push_back(std::move(task));
        }
        PostMessageW(notify_, kJobFinished, 0, 0);
    }
}

void Worker::deliverFinished() {
    // One at a time, taken out before its `done` runs: a `done` that shows
    // a message box takes messages, this one's next posts among them.
    for (;;) {
        std::unique_ptr<Task> task;
        {
            Locked locked(lock_);
            if (finished_.empty() || stopped_) return;
            task = std::move(finished_.front());
            finished_.pop_front();
        }
        --outstanding_;
        task->done();
        if (afterDone) afterDone();
    }
}

LRESULT CALLBACK Worker::notifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kJobFinished) {
        if (auto* self = reinterpret_cast<Worker*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->deliverFinished();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool Worker::stopWithin(DWORD wait) {
    if (!stopped_) {
        stopped_ = true;
        std::deque<std::unique_ptr<Task>> dropped;
        {
            Locked locked(lock_);
            stopping_ = true;
            dropped.swap(waiting_);
        }
        WakeConditionVariable(&wake_);
    }
    if (!thread_) return true;
    if (WaitForSingleObject(thread_, wait) != WAIT_OBJECT_0) return false;
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

void Worker::stop() {
    // A job left running by a bounded stop is waited for now: its thread
    // uses the lock this object owns.
    stopWithin(INFINITE);
    {
        Locked locked(lock_);
        finished_.clear();
    }
    outstanding_ = 0;
    if (notify_) {
        SetWindowLongPtrW(notify_, GWLP_USERDATA, 0);
        DestroyWindow(notify_);
        notify_ = nullptr;
    }
}

}  // namespace halvorn::win32
