#pragma once

#include "app/model/elements.h"

namespace halvorn {

const WindowDef& mainWindowDef();
const WindowDef& usageWindowDef();

}  // namespace halvorn
