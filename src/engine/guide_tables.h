#pragma once

#include <array>

namespace korvanel {

struct Interval {
    double lower = 0;
    double upper = 0;
};

// The eight guide tables: for each method m (1..4) a lower table lre<m> and an upper table
// hre<m>, indexed by step number. An entry is a relative half-width in units of 0.07 % of the
// value it is applied to; for a value E at step n of method m
//     lower = (1 - lre(m, n) * 0.0007) * E,   upper = (1 + hre(m, n) * 0.0007) * E.
// Steps 1..50 hold values; position 0 and steps 51..500 hold 0, so there the interval
// collapses to E itself. Some entries are negative (the first two of lre1) and are used as
// they stand. Every confidence interval the program shows comes from here.
class GuideTables {
public:
    static constexpr int kFilledSteps = 50;
    static constexpr int kLastPosition = 500;
    static constexpr double kEntryUnit = 0.0007;
    using Table = std::array<double, kLastPosition + 1>;

    GuideTables();

    Table lre1{}, hre1{}, lre2{}, hre2{}, lre3{}, hre3{}, lre4{}, hre4{};

    // Entry n of method m's lower or upper table; 0 for a method outside 1..4 or a step
    // outside the tables.
    double lre(int method, int step) const;
    double hre(int method, int step) const;

    // The interval of `value` at step n of method m. A method outside 1..4 gives E..E.
    Interval interval(int method, int step, double value) const;

private:
    const Table* lowerTable(int method) const;
    const Table* upperTable(int method) const;
    static double entry(const Table* table, int step);
};

}  // namespace korvanel
