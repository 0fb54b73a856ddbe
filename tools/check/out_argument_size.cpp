/*
 * Warns about an "&N" argument whose count asks for more bytes than one cell holds. It converts
 * the argument with the plugin's own code, asks how many bytes the native needs for that count,
 * and compares this with the size of a cell. A test that does not apply ends the rule with no
 * warning.
 */
#include "tools/check/out_argument_size.h"

#include "exec/out_arguments.h"
#include "tools/check/messages.h"

namespace corvantide::check {

std::optional<Message> outArgumentSizeWarning(NativeHash hash, const std::string& name,
                                              std::size_t index, std::string_view arg,
                                              Pointee pointee, std::string_view declaration) {
  if (pointee == Pointee::none || !isOutArgumentText(arg)) return std::nullopt;
  const auto converted = convertOutArgument(arg, pointee);
  if (converted.error) return std::nullopt;  // reported as an error where it is converted
  const auto bytes = outArgumentBytes(hash, index, converted.fill);
  // No byte count means that the rule does not concern this argument; a need of exactly
  // outCellBytes still fits.
  if (!bytes || *bytes <= outCellBytes) return std::nullopt;
  const auto param = declaration.empty() ? std::string("its parameter") : inQuotes(declaration);
  return Message{"argument " + std::to_string(index + 1) + " " + inQuotes(arg) + " of " + name +
                     " asks for more entries than its place holds: the call can crash the "
                     "game; write &" +
                     std::to_string(maxCountInCell) + " or less",
                 param + " holds how many 8-byte entries the native writes after it: " +
                     std::to_string(converted.fill.value) + " need " + std::to_string(*bytes) +
                     " bytes, and the place the plugin gives holds " +
                     std::to_string(outCellBytes) + "; the plugin makes the call as written"};
}

}  // namespace corvantide::check
