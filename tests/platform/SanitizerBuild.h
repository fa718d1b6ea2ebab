// Which sanitizer a test program (and what its build made beside it) was built with. Their
// allocators reserve terabytes of address space and keep freed memory aside, so address-space
// limits, memory given back and the size of a process are not the real allocator's there.
// GCC says __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__; clang __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QM_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_TEST_TSAN 1
#endif
#endif

#if defined(QM_TEST_ASAN) || defined(QM_TEST_TSAN)
constexpr bool QmTestRealAllocator = false;
#else
constexpr bool QmTestRealAllocator = true;
#endif
