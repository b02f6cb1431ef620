// Two ways of doing the same work, timed in the same run: one warm-up
// each, then rounds in alternating order so that neither always runs
// second; each side's median counts.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

struct Medians {
    double measuredMs;
    double referenceMs;
    double ratio() const { return measuredMs / referenceMs; }
};

template <class Measured, class Reference>
Medians alternate(int rounds, Measured&& measured, Reference&& reference) {
    const auto time = [](auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    time(measured); // warm-up: caches, allocator, tables
    time(reference);
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ours.push_back(time(measured));
            theirs.push_back(time(reference));
        } else {
            theirs.push_back(time(reference));
            ours.push_back(time(measured));
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(ours), median(theirs)};
}

inline void printRatio(const Medians& medians, double goal) {
    const double ratio = medians.ratio();
    std::printf("ratio %.3f (goal <= %.2f): %s\n", ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace bench
