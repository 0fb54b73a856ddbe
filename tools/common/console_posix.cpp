/*
 * Passes text through stdio unchanged; a short write returns false, empty text true.
 */
#include "tools/common/console.h"

namespace corvantide::tools {

void prepareConsole() {}
void pauseIfOwnWindow() {}

bool writeText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace corvantide::tools
