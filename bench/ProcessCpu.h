#pragma once
#include <sys/resource.h>

// CPU time this process has used so far (user and system), in seconds: the
// difference across a run is what the run cost.
namespace zt::bench {

inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace zt::bench
