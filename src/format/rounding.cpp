/*
 * Relies on std::round, which already rounds halves away from zero for either sign.
 */
#include "format/rounding.h"

#include <cmath>

namespace korvanel {

double roundHalfAwayFromZero(double value) {
    return std::round(value);
}

}  // namespace korvanel
