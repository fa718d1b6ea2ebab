// The web origin's record forms as target lists embed them: which attributes are written, and the
// "<FIEC>" block of the older text form.
#include "BatchTestSupport.h"

#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyNodeClass.h"
#include "fileinfoextraclass.h"

using namespace batchtest;

namespace {

class WebOriginRecord : public BatchSandbox {};

std::string attribute(const KyNodeClass& e, const char16_t* name)
{
    const StrStore* v = e.getAttributeValueString2(name, KyNodeClass::LookupSkipTagName);
    return v ? u8(*v) : "(absent)";
}

TEST_F(WebOriginRecord, OnlySettingsThatDifferFromANewOriginAreWritten)
{
    StrStore standard;
    GlobalConfigClass::getDefaultAgent(standard, GlobalConfigClass::AgentDefault);
    std::u16string upper = standard.c_str();
    for (char16_t& c : upper)
        c = KyWide::toUpper(c);
    const struct {
        std::u16string agent;
        bool credentialsFlag;
        const char16_t* post;
        std::string agentAttribute, passwordWritten, sendstream;
    } rows[] = {
        {standard.c_str(), false, nullptr, "(absent)", "no", "(absent)"},
        {upper, true, u"", "(absent)", "yes", ""},
        {std::u16string(standard.c_str()) + u"x", false, u"(none)", u8(standard) + "x", "no", "(absent)"},
    };
    for (const auto& row : rows) {
        fileinfoextraclass origin;
        origin.setAgent(row.agent.c_str());
        origin.setUsername(u"u");
        origin.setPassword(u"p");
        if (row.credentialsFlag) origin.flags |= fileinfoextraclass::FlagCredentials;
        origin.setSendStream(row.post);
        KyNodeClass element;
        element.addAttribute_NotRaw(u"fiec", static_cast<const char16_t*>(nullptr));
        element.setAttributeValue_NotRaw(u"agent", u"stale", KyNodeClass::SetAddWhenMissing);
        origin.saveToNode(element);
        EXPECT_EQ(attribute(element, u"agent"), row.agentAttribute);
        EXPECT_EQ(attribute(element, u"password") != "(absent)" ? "yes" : "no", row.passwordWritten);
        EXPECT_EQ(attribute(element, u"sendstream"), row.sendstream);
        EXPECT_EQ(attribute(element, u"url"), "(absent)");
        EXPECT_EQ(attribute(element, u"username").substr(0, 3), "tE8");
        std::unique_ptr<fileinfoextraclass> back(fileinfoextraclass::loadFromNode(&element));
        EXPECT_EQ(KyWide::toUtf8(back->getUsername()), "u");
        EXPECT_EQ(back->sendStream != nullptr, row.post && std::u16string(row.post) != u"(none)");
    }
}

TEST_F(WebOriginRecord, TheTextBlockTakesKeysInAnyOrderUntilItsEnd)
{
    FileStore store;
    store.loadString(StrStore(u"<FIEC>\nUSERNAME=plain\nVERSION=2\nFLAGS=5\nunknown=1\n\nurl=lower\n"
                              u"URL=https://e.example/a?b=c#d\nPASSWORD=still-plain\n</FIEC>\nafter"));
    unsigned long long next = 0;
    std::unique_ptr<fileinfoextraclass> origin(fileinfoextraclass::loadFromFileStore(store, 1, &next));
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(next, 10u);
    EXPECT_EQ(origin->flags, 5u);
    EXPECT_EQ(u8(origin->url), "https://e.example/a?b=c#d");
    EXPECT_EQ(KyWide::toUtf8(origin->getUsername()), "plain");
    // Not in the scrambler's form: read back unchanged.
    EXPECT_EQ(KyWide::toUtf8(origin->getPassword()), "still-plain");

    FileStore open;
    open.loadString(StrStore(u"<FIEC>\nVERSION=2\nURL=x"));
    EXPECT_EQ(fileinfoextraclass::loadFromFileStore(open, 1, &next), nullptr);
}

}  // namespace
