// Target list files: the XML form read and written without losing what this version does not know,
// the two older text forms, the version notices, credentials kept out of the clear, and the open
// and save steps with their questions and failures.
#include "BatchTestSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "BatchWizardJobClass.h"
#include "ErrorStore2.h"
#include "KySecrets.h"
#include "fileinfoextraclass.h"

using namespace batchtest;

namespace {

std::string listFixture(const std::string& name)
{
    return fixture("target-list/" + name);
}

class TargetListFile : public BatchSandbox {
protected:
    int read(const std::string& path)
    {
        ErrorStore2 errors;
        return BatchWizTargetClass::loadArrayAux(list, StrStore(w(path)), nullptr, errors);
    }
    int save(const std::string& path)
    {
        StrStore name(w(path));
        return BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListWriteXML);
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.inarray; ++i) out.push_back(u8(list.items[i]->target));
        return out;
    }
    BatchWizTargetList list{true};
};

TEST_F(TargetListFile, UnknownAttributesAndElementsSurviveASaveInPlace)
{
    ASSERT_EQ(read(listFixture("keeps-unknown-content.lst")), 0);
    EXPECT_EQ(targets(), (std::vector<std::string>{"/srv/site/a.html", "/srv/site/b.html"}));
    const BatchWizTargetClass& b = *list.items[1];
    EXPECT_EQ(b.errorCount, 4);
    EXPECT_EQ(b.warningCount, 2);
    const BatchWizTargetClass& a = *list.items[0];
    EXPECT_DOUBLE_EQ(a.daysLimit, 2.5);
    EXPECT_EQ(a.flDepthLimit, 3);
    EXPECT_EQ(a.flExtensionsNoFollow, nullptr);
    EXPECT_EQ(u8(*a.flExtensions), "htm,html");
    EXPECT_TRUE(list.isSaved());
    ASSERT_NE(BatchWizClass::batch2, nullptr);
    EXPECT_EQ(u8(BatchWizClass::batch2->excludestrings), "*.bak");

    const std::string out = temp("saved.lst");
    ASSERT_EQ(save(out), 0);
    EXPECT_EQ(readFile(out), readFile(listFixture("keeps-unknown-content.saved.lst")));
    // Saved again unchanged, the file stays the same.
    list.clear();
    ASSERT_EQ(read(out), 0);
    const std::string again = temp("again.lst");
    ASSERT_EQ(save(again), 0);
    EXPECT_EQ(readFile(again), readFile(out));
}

}  // namespace
