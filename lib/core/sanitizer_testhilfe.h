// Test support: whether this program was built with AddressSanitizer or ThreadSanitizer (gcc and clang say
// so differently), for the few tests whose memory or address-space figures a sanitizer changes. Tests only.
#pragma once

namespace ph::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace ph::testing
