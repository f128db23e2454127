#pragma once

// The console table as usual, plus each benchmark's median wall time (in milliseconds) and
// counters kept for the ratios a benchmark prints after the table. With repetitions the median
// stands for the benchmark, because the machine's load varies between runs; a benchmark run once
// stands for itself.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>

namespace velmor::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name + run.run_name.args;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || m_fromMedian.count(name)))
                continue;
            if (median)
                m_fromMedian.insert(name);
            m_milliseconds[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
            for (const auto& [counter, value] : run.counters)
                m_counters[name][counter] = value;
        }
    }

    // -1 when the benchmark did not run (filtered out or failed).
    double milliseconds(const std::string& name) const
    {
        const auto found = m_milliseconds.find(name);
        return found == m_milliseconds.end() ? -1.0 : found->second;
    }

    // The first benchmark's time over the second's; -1 when either is missing.
    double ratio(const std::string& name, const std::string& floor) const
    {
        const double a = milliseconds(name);
        const double b = milliseconds(floor);
        return a < 0 || b <= 0 ? -1.0 : a / b;
    }

    // The named counter of the benchmark; -1 when it has none.
    double counter(const std::string& name, const std::string& counterName) const
    {
        const auto found = m_counters.find(name);
        if (found == m_counters.end())
            return -1.0;
        const auto value = found->second.find(counterName);
        return value == found->second.end() ? -1.0 : double(value->second);
    }

private:
    std::map<std::string, double> m_milliseconds;
    std::map<std::string, std::map<std::string, double>> m_counters;
    std::set<std::string> m_fromMedian;
};

} // namespace velmor::bench
