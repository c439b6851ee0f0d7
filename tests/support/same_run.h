#pragma once

#include <gtest/gtest.h>

#include "run/run_session.h"

namespace korvanel::testing_support {

// Two sessions hold the same run as far as the next answer, the readouts, the report and the
// journal go: the run state, its per-step arrays, the bells, the trial log and the history.
inline void expectSameRun(const RunSession& actual, const RunSession& expected) {
    const PestRun& a = actual.run();
    const PestRun& b = expected.run();
    EXPECT_EQ(a.stepnum, b.stepnum);
    EXPECT_EQ(a.outputToTry, b.outputToTry);
    EXPECT_EQ(a.mysetting, b.mysetting);
    EXPECT_EQ(a.lastsetting, b.lastsetting);
    EXPECT_EQ(a.teststim, b.teststim);
    EXPECT_EQ(a.estimate, b.estimate);
    EXPECT_EQ(a.lciarray, b.lciarray);
    EXPECT_EQ(a.uciarray, b.uciarray);
    EXPECT_EQ(a.mybeep, b.mybeep);
    EXPECT_EQ(a.engine.nrstimulus, b.engine.nrstimulus);
    EXPECT_EQ(a.engine.thevariable1, b.engine.thevariable1);
    EXPECT_EQ(a.engine.thevariable2, b.engine.thevariable2);
    EXPECT_EQ(actual.history(), expected.history());
    EXPECT_EQ(actual.isUnderWay(), expected.isUnderWay());
    EXPECT_EQ(actual.runDetails(), expected.runDetails());
    EXPECT_EQ(actual.mydate(), expected.mydate());
}

}  // namespace korvanel::testing_support
