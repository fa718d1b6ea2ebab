// The message groups of one command line.
#include "QMVCmdGroups.h"

#include "KyWide.h"
#include "QXEBinding.h"

namespace QMVCmdGroups {

namespace {

// The switches of Options > Validator Engine Options, by the names the command line gives them.
const struct Group {
    // Matched without regard to case. "all" and a leading "no-" have their own meaning in parse(),
    // so a group's name must avoid both.
    const char16_t* name;
    int32_t word;
    int32_t bit;
} Groups[] = {
    {u"extended", QXEConfigWordExtended, QXEConfigExtendedOn},
    {u"accessibility", QXEConfigWordAccessibility, QXEConfigAccessibilityOn},
    {u"css", QXEConfigWordCSS, QXEConfigGroupOn},
    {u"tidy", QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn},
    {u"nsgmls", QXEConfigWordNsgmls, QXEConfigGroupOn},
    {u"php", QXEConfigWordPHP, QXEConfigGroupOn},
    {u"javascript", QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn},
    {u"seo", QXEConfigWordSEO, QXEConfigSEOOn},
    {u"jslint", QXEConfigWordJSLint, QXEConfigGroupOn},
    {u"mobile", QXEConfigWordMobile, QXEConfigMobileOn},
    {u"jshint", QXEConfigWordJSHint, QXEConfigGroupOn},
    {u"security", QXEConfigWordSecurity, QXEConfigSecurityOn},
};

// The result points into the static table and must not be freed; it is null for an unknown or
// empty name.
const Group* groupNamed(const std::u16string& name)
{
    for (const Group& g : Groups) {
        if (KyWide::icmp(name.c_str(), g.name) == 0) return &g;
    }
    return nullptr;
}

}  // namespace

std::u16string names()
{
    std::u16string out;
    for (const Group& g : Groups)
        out += (out.empty() ? u"" : u", ") + std::u16string(g.name);
    return out;
}

bool parse(const std::u16string& list, std::vector<Switch>& switches, std::u16string& error)
{
    switches.clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = list.find(u',', at);
        const std::u16string_view piece =
            std::u16string_view(list).substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at);
        const std::u16string name(KyWide::trimmed(piece));
        // "all" adds a switch for each group and leaves exceptions to later names: "all,no-css"
        // turns css on, then off. "no-all" is not special and fails as an unknown group.
        if (KyWide::icmp(name.c_str(), u"all") == 0) {
            for (const Group& g : Groups)
                switches.push_back({g.word, g.bit, true});
        } else {
            // The length test leaves a bare "no-" whole, so the error can quote it.
            const bool off = name.size() > 3 && KyWide::nicmp(name.c_str(), u"no-", 3) == 0;
            const Group* group = groupNamed(off ? name.substr(3) : name);
            if (!group) {
                error = (name.empty() ? std::u16string(u"-groups lacks a group name")
                                      : u"Unknown message group \"" + name + u"\" for -groups")
                        + u": give \"all\" or names of groups, comma-separated, each turning its group on, or off with "
                          u"\"no-\" before it ("
                        + names() + u").";
                // An error leaves no partial list behind, even if earlier names were good.
                switches.clear();
                return false;
            }
            switches.push_back({group->word, group->bit, !off});
        }
        if (comma == std::u16string::npos) return true;
        // After a trailing comma this equals the list's length, which substr still accepts. "css,"
        // therefore yields an empty second name and is refused.
        at = comma + 1;
    }
}

Scope::Scope(int64_t configuration, const std::vector<Switch>& switches) : configuration(configuration)
{
    if (!QXEIsBound()) return;
    for (const Switch& s : switches) {
        // The flag must be read before it is set, and stored at the front because a group may
        // occur twice. With css off, "css,no-css" stores off, then on ahead of it; undoing on and
        // then off ends at off.
        previous.insert(previous.begin(), {s.word, s.bit, QXEGetFlag(configuration, s.word, s.bit) > 0});
        QXESetFlag(configuration, s.word, s.bit, s.on ? 1 : 0);
    }
}

// Runs over previous from the front, undoing the last change first. If the engine is no longer
// bound, its functions cannot be called and nothing is put back.
Scope::~Scope()
{
    if (!QXEIsBound()) return;
    for (const Switch& s : previous)
        QXESetFlag(configuration, s.word, s.bit, s.on ? 1 : 0);
}

}  // namespace QMVCmdGroups
