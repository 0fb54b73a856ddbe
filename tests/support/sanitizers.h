#pragma once
// CORVANTIDE_TEST_ASAN is defined when the tests are built with AddressSanitizer (g++ or clang),
// whose allocator and leak checker some tests must allow for.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANTIDE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANTIDE_TEST_ASAN 1
#endif
#endif
