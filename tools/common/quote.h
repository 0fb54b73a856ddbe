#pragma once
// The tools quote user text with the plugin's own escaper (findings/quote.h), so a message of the
// checker, the simulator and the load log shows the same text the same way.
#include "findings/quote.h"

namespace corvantide::tools {

using corvantide::escaped;
using corvantide::jsonQuoted;
using corvantide::quoted;
using corvantide::quoteLimit;

}  // namespace corvantide::tools
