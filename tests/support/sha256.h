#pragma once
#include <string>
#include <string_view>

namespace corvantide::test {
// Lower-case hex SHA-256 of `bytes` (to check the written default file against its known digest).
std::string sha256Hex(std::string_view bytes);
}  // namespace corvantide::test
