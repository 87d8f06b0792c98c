#pragma once

#include <cstdint>

namespace tabtransform {

// An angle split into degrees, minutes and seconds. A negative angle carries its sign on the
// first of the three that is not zero; the others are zero or positive.
struct AngleDms {
    std::int32_t Degrees = 0;
    std::int32_t Minutes = 0;
    double Seconds = 0.0;
};

}  // namespace tabtransform
