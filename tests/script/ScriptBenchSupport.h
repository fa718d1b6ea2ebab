// Helpers of the interpreter's benchmarks: the best time of each measured case, and the peer
// programs the build found.
#pragma once

#include <algorithm>
#include <map>
#include <string>

namespace scriptbench {

// The best seconds of each case, by name.
inline std::map<std::string, double>& best()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

inline void remember(const std::string& name, double seconds)
{
    auto [it, added] = best().emplace(name, seconds);
    if (!added) it->second = std::min(it->second, seconds);
}

// The best time of case a over that of case b; -1 when either is missing.
inline double ratio(const char* a, const char* b)
{
    const auto& s = best();
    return s.count(a) && s.count(b) && s.at(b) > 0 ? s.at(a) / s.at(b) : -1.0;
}

#ifdef SCRIPT_BENCH_PYTHON
constexpr const char* Python = SCRIPT_BENCH_PYTHON;
#else
constexpr const char* Python = nullptr;
#endif
#ifdef SCRIPT_BENCH_LUA
constexpr const char* Lua = SCRIPT_BENCH_LUA;
#else
constexpr const char* Lua = nullptr;
#endif

}  // namespace scriptbench
