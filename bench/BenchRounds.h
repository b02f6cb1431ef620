// Two ways of doing the same work, timed in the same run: one warm-up
// each, then rounds in alternating order so that neither always runs
// second. Each round gives a ratio of its two neighbouring runs, which
// cancels slow drift of the machine's load; the median of those ratios is
// the figure, and their spread says whether it can be trusted.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Times of one run: wall clock, and processor time of the whole process
// (every thread, user and system) and of the engine's process it has
// started (engineProcessWatched).
struct Timing {
    double wallMs;
    double cpuMs;
};

inline double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The processor clock of the engine's process (pellora-engine) that this
// process started: -1 until engineProcessWatched() found one.
inline clockid_t& engineClock() {
    static clockid_t clock = -1;
    return clock;
}

// Looks for the engine's process once it runs, so that the processor time of
// the conversions it makes counts: true when it found one.
inline bool engineProcessWatched() {
    // " <pid> ", the parent's field in the line.
    std::string parent(1, ' ');
    parent += std::to_string(getpid());
    parent += ' ';
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        const auto nameEnd = stat.rfind(')');
        clockid_t clock = -1;
        if (stat.find("(pellora-engine)") != std::string::npos && nameEnd != std::string::npos &&
            stat.compare(nameEnd + 3, parent.size(), parent) == 0 &&
            clock_getcpuclockid(std::stoi(entry.path().filename().string()), &clock) == 0) {
            engineClock() = clock;
            return true;
        }
    }
    return false;
}

inline double processCpuMs() {
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID) + (engineClock() != -1 ? cpuMs(engineClock()) : 0);
}

template <class Work> Timing timeOnce(Work& work) {
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), processCpuMs() - cpuStart};
}

// The value at fraction q (0 to 1) of the sorted values, between
// neighbours by linear interpolation.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

inline double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}

struct Rounds {
    std::vector<Timing> measured;
    std::vector<Timing> reference;

    double measuredMs() const { return median(walls(measured)); }
    double referenceMs() const { return median(walls(reference)); }
    double measuredCpuMs() const { return median(cpus(measured)); }
    double referenceCpuMs() const { return median(cpus(reference)); }
    std::vector<double> ratios() const { return divide(walls(measured), walls(reference)); }
    std::vector<double> cpuRatios() const { return divide(cpus(measured), cpus(reference)); }

private:
    static std::vector<double> walls(const std::vector<Timing>& timings) {
        std::vector<double> values;
        for (const Timing& t : timings) {
            values.push_back(t.wallMs);
        }
        return values;
    }
    static std::vector<double> cpus(const std::vector<Timing>& timings) {
        std::vector<double> values;
        for (const Timing& t : timings) {
            values.push_back(t.cpuMs);
        }
        return values;
    }
    static std::vector<double> divide(const std::vector<double>& top, const std::vector<double>& bottom) {
        std::vector<double> values;
        for (std::size_t i = 0; i < top.size(); ++i) {
            values.push_back(top[i] / bottom[i]);
        }
        return values;
    }
};

// prepare(true) runs untimed before every run of the measured side,
// prepare(false) before every run of the reference (fresh folders, sync).
template <class Measured, class Reference, class Prepare>
Rounds alternate(int rounds, Measured&& measured, Reference&& reference, Prepare&& prepare) {
    const auto run = [&](bool ours) {
        prepare(ours);
        return ours ? timeOnce(measured) : timeOnce(reference);
    };
    run(true); // warm-up: caches, allocator, tables
    run(false);
    Rounds result;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        const Timing first = run(oursFirst);
        const Timing second = run(!oursFirst);
        result.measured.push_back(oursFirst ? first : second);
        result.reference.push_back(oursFirst ? second : first);
    }
    return result;
}

// Several ways of doing the same work take turns part by part (a folder of
// files, a text), and a round adds up each side's parts: the machine's
// drift over a round falls on every side alike, where whole runs in turn
// leave each round to whatever the machine did meanwhile. From part to part
// and from round to round the sides go in the next of all their orders (two
// sides: 2, three: 6), so that each side goes first, second and so on alike
// and follows each other side alike: what one side leaves behind (an
// allocator's heap, say) speeds or slows the next. sides[i](part) do the
// same work; prepareRound() runs untimed before every round (fresh folders,
// sync). The result holds each side's timings, one per round.
using Side = std::function<void(std::size_t part)>;

template <class PrepareRound>
std::vector<std::vector<Timing>> takeTurnsByPart(int rounds, std::size_t parts, const std::vector<Side>& sides,
                                                 PrepareRound&& prepareRound) {
    const auto once = [](const Side& work, std::size_t part) {
        auto run = [&] { work(part); };
        return timeOnce(run);
    };
    prepareRound(); // warm-up: caches, allocator, tables
    for (std::size_t part = 0; part < parts; ++part) {
        for (const Side& side : sides) {
            once(side, part);
        }
    }
    std::vector<std::vector<std::size_t>> orders;
    std::vector<std::size_t> order(sides.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    do {
        orders.push_back(order);
    } while (std::next_permutation(order.begin(), order.end()));
    std::vector<std::vector<Timing>> result(sides.size());
    for (int round = 0; round < rounds; ++round) {
        prepareRound();
        std::vector<Timing> sums(sides.size(), Timing{0, 0});
        for (std::size_t part = 0; part < parts; ++part) {
            for (const std::size_t side : orders[(part + static_cast<std::size_t>(round)) % orders.size()]) {
                const Timing taken = once(sides[side], part);
                sums[side].wallMs += taken.wallMs;
                sums[side].cpuMs += taken.cpuMs;
            }
        }
        for (std::size_t side = 0; side < sides.size(); ++side) {
            result[side].push_back(sums[side]);
        }
    }
    return result;
}

template <class Measured, class Reference, class PrepareRound>
Rounds alternateByPart(int rounds, std::size_t parts, Measured&& measured, Reference&& reference,
                       PrepareRound&& prepareRound) {
    std::vector<std::vector<Timing>> turns =
        takeTurnsByPart(rounds, parts, {[&](std::size_t part) { measured(part); },
                                        [&](std::size_t part) { reference(part); }},
                        prepareRound);
    return {std::move(turns[0]), std::move(turns[1])};
}

template <class Measured, class Reference>
Rounds alternateByPart(int rounds, std::size_t parts, Measured&& measured, Reference&& reference) {
    return alternateByPart(rounds, parts, measured, reference, [] {});
}

template <class Measured, class Reference>
Rounds alternate(int rounds, Measured&& measured, Reference&& reference) {
    return alternate(rounds, measured, reference, [](bool) {});
}

// Fewer rounds than this give no quartiles worth the name.
inline constexpr std::size_t roundsForVerdict = 5;

// One line: the median of the per-round ratios, their range and middle
// half, the goal, and a verdict only when the spread allows one. Met when
// every round is within the goal, not met when every round is beyond it.
// Otherwise none when the middle half is wider than the margin the goal
// leaves over 1 (the noise is as large as what is measured) or straddles
// the goal; met when three rounds in four are within the goal, not met when
// three in four are beyond it. Without a goal (goal <= 0) the line carries the
// figures alone. True when met.
inline bool printRatios(const std::string& label, const std::vector<double>& ratios, double goal) {
    const double low = *std::min_element(ratios.begin(), ratios.end());
    const double high = *std::max_element(ratios.begin(), ratios.end());
    const double q1 = quantile(ratios, 0.25);
    const double q3 = quantile(ratios, 0.75);
    std::printf("%s: ratio %.3f (median of %zu rounds; rounds %.3f to %.3f, middle half %.3f to %.3f)",
                label.c_str(), median(ratios), ratios.size(), low, high, q1, q3);
    if (goal <= 0) {
        std::printf("\n");
        return false;
    }
    std::printf(", goal <= %.2f: ", goal);
    if (ratios.size() < roundsForVerdict) {
        std::printf("no verdict (fewer than %zu rounds)\n", roundsForVerdict);
        return false;
    }
    if (high <= goal) {
        std::printf("met (every round)\n");
        return true;
    }
    if (low > goal) {
        std::printf("NOT met (no round within it)\n");
        return false;
    }
    if (q3 - q1 > goal - 1) {
        std::printf("no verdict (the middle half is wider than the goal's margin of %.2f over 1)\n",
                    goal - 1);
        return false;
    }
    if (q3 <= goal) {
        std::printf("met\n");
        return true;
    }
    if (q1 > goal) {
        std::printf("NOT met\n");
        return false;
    }
    std::printf("no verdict (the rounds' spread straddles the goal)\n");
    return false;
}

} // namespace bench
