#include "tools/check/out_argument_size.h"

#include "exec/out_arguments.h"
#include "tools/check/messages.h"

namespace corvantide::check {

std::optional<std::string> outArgumentSizeWarning(NativeHash hash, const std::string& name,
                                                  std::size_t index, std::string_view arg,
                                                  Pointee pointee, std::string_view declaration) {
  if (pointee == Pointee::none || !isOutArgumentText(arg)) return std::nullopt;
  const auto converted = convertOutArgument(arg, pointee);
  if (converted.error) return std::nullopt;  // reported as an error where it is converted
  const auto bytes = outArgumentBytes(hash, index, converted.fill);
  if (!bytes || *bytes <= outCellBytes) return std::nullopt;
  const auto param = declaration.empty() ? std::string("its parameter") : inQuotes(declaration);
  return "argument " + std::to_string(index + 1) + " " + inQuotes(arg) + " of " + name + ": " +
         param + " holds the number of places the native fills after it, and " +
         std::to_string(converted.fill.value) + " places need " + std::to_string(*bytes) +
         " bytes, more than the " + std::to_string(outCellBytes) +
         " of the place the plugin gives; the plugin makes the call as written, and the native "
         "writes past its place, which can end the game; write &" +
         std::to_string(maxCountInCell) + " or less";
}

}  // namespace corvantide::check
