#pragma once
// Counts heap allocations made through the global operator new. Linking allocation_count.cpp
// into a program replaces the global operator new and delete of that whole program.
#include <cstddef>

namespace corvantide::test {

// Allocations made through any form of operator new since the program started.
std::size_t allocationCount();

}  // namespace corvantide::test
