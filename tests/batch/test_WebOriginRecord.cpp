// The web origin's record forms as target lists embed them: which attributes are written, and the
// "<FIEC>" block of the older text form.
#include "BatchTestSupport.h"

#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyNodeClass.h"
#include "fileinfoextraclass.h"

using namespace batchtest;

namespace {

// Checks how a web origin is stored in two forms: as attributes on a node and as a "<FIEC>" text
// block. The tests set fields on an origin, save it, inspect the raw attributes or lines, and
// mostly load the result again to compare the fields. Other cases feed hand-written blocks to the
// loader to pin down where it stops and how the version line affects credentials. Two small
// helpers turn nodes and line stores into plain strings, so that failures print readably.
class WebOriginRecord : public BatchSandbox {};

// A missing attribute gives "(absent)" and an empty one gives "", so the rows below can tell the
// two apart.
std::string attribute(const KyNodeClass& e, const char16_t* name)
{
    const StrStore* v = e.getAttributeValueString2(name, KyNodeClass::LookupSkipTagName);
    return v ? u8(*v) : "(absent)";
}

TEST_F(WebOriginRecord, OnlySettingsThatDifferFromANewOriginAreWritten)
{
    StrStore standard;
    GlobalConfigClass::getDefaultAgent(standard, GlobalConfigClass::AgentDefault);
    // The default agent in capitals must still count as the default: the second row expects no
    // agent attribute, while one added "x" in the third row makes it differ.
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
        // An agent left from an earlier save must not survive: where the origin has the default
        // agent, saving has to remove this attribute, not merely skip writing it.
        element.setAttributeValue_NotRaw(u"agent", u"stale", KyNodeClass::SetAddWhenMissing);
        origin.saveToNode(element);
        EXPECT_EQ(attribute(element, u"agent"), row.agentAttribute);
        EXPECT_EQ(attribute(element, u"password") != "(absent)" ? "yes" : "no", row.passwordWritten);
        EXPECT_EQ(attribute(element, u"sendstream"), row.sendstream);
        EXPECT_EQ(attribute(element, u"url"), "(absent)");
        // The user name is stored in every row, with or without the credentials flag, and not as
        // the plain "u".
        EXPECT_EQ(attribute(element, u"username").substr(0, 3), "tE8");
        std::unique_ptr<fileinfoextraclass> back(fileinfoextraclass::loadFromNode(&element));
        EXPECT_EQ(KyWide::toUtf8(back->getUsername()), "u");
        // Only the second row gives a non-null stream: an empty string is a real value, while null
        // and "(none)" both mean no stream.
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
    // The value holds an equals sign itself, so only the first one on the line separates key from
    // value.
    EXPECT_EQ(u8(origin->url), "https://e.example/a?b=c#d");
    EXPECT_EQ(KyWide::toUtf8(origin->getUsername()), "plain");
    // Not in the scrambler's form: read back unchanged.
    EXPECT_EQ(KyWide::toUtf8(origin->getPassword()), "still-plain");

    // Without the closing tag the whole block is rejected, although its version and URL are
    // readable.
    FileStore open;
    open.loadString(StrStore(u"<FIEC>\nVERSION=2\nURL=x"));
    EXPECT_EQ(fileinfoextraclass::loadFromFileStore(open, 1, &next), nullptr);
}

std::vector<std::string> lines(FileStore& store)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < store.getLineCount(); ++i) out.push_back(KyWide::toUtf8(store.getLine(i)));
    return out;
}

TEST_F(WebOriginRecord, TheTextBlockOfANewOriginIsFourLines)
{
    fileinfoextraclass origin;
    FileStore store;
    origin.saveToFileStore(store);
    EXPECT_EQ(lines(store), (std::vector<std::string>{"<FIEC>", "VERSION=2", "FLAGS=0", "</FIEC>"}));
}

TEST_F(WebOriginRecord, TheTextBlockWritesItsFieldsInOrderAndReadsThemBack)
{
    fileinfoextraclass origin;
    origin.setAgent(u"Agent/1.0");
    origin.setSendStream(u"");
    origin.acceptLanguage.setString(u"de, en");
    // The password is written only with the credentials flag set; the two flags together give the
    // 33 expected below.
    origin.flags = fileinfoextraclass::FlagCredentials | fileinfoextraclass::FlagHttps;
    origin.setPassword(u"pa=ss");
    origin.url.setString(u"https://e.example/a?x=1#top");
    origin.setUsername(u"me");
    FileStore store;
    origin.saveToFileStore(store);
    const std::vector<std::string> written = lines(store);
    ASSERT_EQ(written.size(), 10u);
    const char* keys[] = {"<FIEC>", "VERSION=2", "AGENT=Agent/1.0", "SENDSTREAM=", "ACCEPTLANGUAGE=de, en",
                          "FLAGS=33", "PASSWORD=", "URL=https://e.example/a?x=1#top", "USERNAME=", "</FIEC>"};
    // Only the start of each line is compared, because the stored password and user name are not
    // plain text.
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i].substr(0, strlen(keys[i])), keys[i]);
    EXPECT_EQ(written[6].find("pa=ss"), std::string::npos) << "never in the clear";
    // The search is case-sensitive, so the key USERNAME itself does not match "me".
    EXPECT_EQ(written[8].find("me"), std::string::npos);

    unsigned long long next = 0;
    std::unique_ptr<fileinfoextraclass> back(fileinfoextraclass::loadFromFileStore(store, 1, &next));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(next, 10u);
    EXPECT_EQ(u8(*back->agent), "Agent/1.0");
    ASSERT_NE(back->sendStream, nullptr);
    // An empty stream must come back as an empty string, not as null.
    EXPECT_EQ(back->sendStream->length, 0u);
    EXPECT_EQ(u8(back->acceptLanguage), "de, en");
    EXPECT_EQ(back->flags, origin.flags);
    EXPECT_EQ(KyWide::toUtf8(back->getPassword()), "pa=ss");
    EXPECT_EQ(KyWide::toUtf8(back->getUsername()), "me");
    EXPECT_EQ(u8(back->url), "https://e.example/a?x=1#top");

    // Without the send flag the password stays out; the user name is kept whatever the flag says.
    back->flags = 0;
    FileStore withoutFlag;
    back->saveToFileStore(withoutFlag);
    const std::vector<std::string> less = lines(withoutFlag);
    EXPECT_EQ(std::count_if(less.begin(), less.end(), [](const std::string& l) { return l.rfind("PASSWORD=", 0) == 0; }), 0);
    EXPECT_EQ(std::count_if(less.begin(), less.end(), [](const std::string& l) { return l.rfind("USERNAME=", 0) == 0; }), 1);
}

TEST_F(WebOriginRecord, CredentialsBeforeVersionTwoArePlainText)
{
    fileinfoextraclass scrambledSource;
    scrambledSource.setUsername(u"x");
    FileStore scrambled;
    scrambledSource.saveToFileStore(scrambled);
    // A new origin with just a user name writes the opening tag, version and flags first, so the
    // name is at index 3.
    const std::string stored = lines(scrambled)[3].substr(strlen("USERNAME="));
    // The last two rows hold the same stored text and differ only in version: 1 returns it
    // untouched, 2 turns it back into "x". In the first row the name comes before the version
    // line.
    const struct {
        std::string block;
        std::string user;
    } rows[] = {
        {"USERNAME=plain\nVERSION=2", "plain"},
        {"VERSION=1\nUSERNAME=" + stored, stored},
        {"VERSION=2\nUSERNAME=" + stored, "x"},
    };
    for (const auto& row : rows) {
        FileStore store;
        store.loadString(StrStore(KyWide::fromUtf8("<FIEC>\n" + row.block + "\n</FIEC>").c_str()));
        // The caller may pass null when it does not need the index of the following line.
        std::unique_ptr<fileinfoextraclass> origin(fileinfoextraclass::loadFromFileStore(store, 1, nullptr));
        ASSERT_NE(origin, nullptr);
        EXPECT_EQ(KyWide::toUtf8(origin->getUsername()), row.user) << row.block;
    }
}

}  // namespace
