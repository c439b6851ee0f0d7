#pragma once

namespace korvanel {

// Every output that is rounded (the trial log, the readouts, the number patterns) rounds
// halves away from zero, so 47.5 shows and stores as 48 and -2.5 as -3.
double roundHalfAwayFromZero(double value);

}  // namespace korvanel
