// Runs the main window's timers on simulated time: advancing by N ms fires
// every tick that falls due, in time order, exactly as the periods in the
// window state ask. A four-second start-up takes microseconds.
#pragma once

#include <map>
#include <string>

#include "app/app.h"

namespace halvorn::testing {

class VirtualClock {
public:
    explicit VirtualClock(App& app) : app_(app) { sync(); }

    long now() const { return now_; }

    // Call after anything outside the clock (a click) may have changed a
    // period, as the system layer does after every event.
    void sync() {
        for (const ElementDef& e : app_.ui().def().elements) {
            if (e.kind != Kind::Timer) continue;
            const int period = app_.ui().period(e.name);
            auto it = due_.find(e.name);
            if (period == 0) {
                if (it != due_.end()) due_.erase(it);
                periods_.erase(e.name);
            } else if (it == due_.end() || periods_[e.name] != period) {
                due_[e.name] = now_ + period;
                periods_[e.name] = period;
            }
        }
    }

    void advance(long ms) {
        const long end = now_ + ms;
        for (;;) {
            std::string next;
            long at = end + 1;
            for (const auto& [name, when] : due_)
                if (when < at) at = when, next = name;
            if (next.empty()) break;
            now_ = at;
            due_[next] = at + periods_[next];
            app_.ticked(next);
            sync();
        }
        now_ = end;
    }

    void click(const std::string& element) {
        app_.clicked(element);
        sync();
    }

private:
    App& app_;
    long now_ = 0;
    std::map<std::string, long> due_;
    std::map<std::string, int> periods_;
};

}  // namespace halvorn::testing
