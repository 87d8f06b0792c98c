#pragma once

// The sanitizer build checks memory, not arithmetic: the differential tests walk a tenth of their
// inputs there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kShare = 10;
#else
inline constexpr int kShare = 1;
#endif
