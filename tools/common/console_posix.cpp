#include "tools/common/console.h"

namespace corvantide::tools {

void prepareConsole() {}
void pauseIfOwnWindow() {}

}  // namespace corvantide::tools
