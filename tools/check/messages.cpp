/*
 * Builds counted phrases for messages: a count of 1 takes the singular, 0 the plural.
 */
#include "tools/check/messages.h"

#include "config/settings.h"
#include "config/text.h"
#include "tools/common/quote.h"

namespace corvantide::check {

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace corvantide::check
