#pragma once

#include "app/elements.h"

namespace halvorn {

const WindowDef& mainWindowDef();
const WindowDef& usageWindowDef();

}  // namespace halvorn
