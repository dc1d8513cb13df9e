#include "app/model/ui.h"

#include <stdexcept>

namespace halvorn {

Ui::Ui(const WindowDef& def) : def_(def) {
    for (const ElementDef& e : def.elements) {
        ControlState s;
        s.text = e.text ? e.text : "";
        s.colour = e.colour;
        s.visible = e.visible;
        s.period = e.period;
        controls_.emplace(e.name, s);
    }
}

const ControlState& Ui::at(const std::string& name) const {
    auto it = controls_.find(name);
    if (it == controls_.end()) throw std::out_of_range("no element named " + name);
    return it->second;
}

ControlState& Ui::at(const std::string& name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) throw std::out_of_range("no element named " + name);
    return it->second;
}

}  // namespace halvorn
