// The engine's message groups switched for one command line (-groups LIST): LIST is "all" or
// names of the validator options' group switches, comma-separated; a name turns its group on,
// "no-" and the name turns it off, later names over earlier ones. The switches are set on the
// processor's configuration for one validation and put back after it: nothing stored changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QMVCmdGroups {

// A configuration flag of a group switch and the value this line gives it.
struct Switch {
    int32_t word = 0;
    int32_t bit = 0;
    bool on = false;
};

// The switches LIST names, in its order. False for an unknown or empty name (or an empty list),
// with error saying which and naming those there are.
bool parse(const std::u16string& list, std::vector<Switch>& switches, std::u16string& error);

// The names there are, as the usage and the error list them: "extended, accessibility, ...".
std::u16string names();

// Sets switches on a configuration for the scope's lifetime; puts each flag back as it was.
class Scope {
public:
    Scope(int64_t configuration, const std::vector<Switch>& switches);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    int64_t configuration;
    std::vector<Switch> previous;  // in reverse, to be set back
};

}  // namespace QMVCmdGroups
