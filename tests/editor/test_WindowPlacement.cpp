/*
 * Checks how a window's place and size are turned into a comma-separated text, read back, and
 * fitted to a desktop rectangle. Saving writes sizes converted to 96 dpi and takes the earlier
 * text as input, so parts of it can survive; reading fills a placement struct; resolving turns
 * stored numbers and flags into final bounds. Most tests walk a table of cases and share no state,
 * so a new rule usually means a new row. The expected texts pin the storage format: changing one
 * means that texts saved earlier may no longer read the same.
 */
#include "KyWindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

#include "StrStoreEx.h"

namespace {

std::u16string textOf(const StrStoreEx& s)
{
    // Passing the length explicitly makes the comparison cover the whole stored text, even past an
    // embedded null character.
    return std::u16string(s.c_str(), s.length);
}

TEST(WindowPlacement, DpiConversionsTruncateTowardZero)
{
    // Both directions divide last and drop the fraction: -7 at 120 dpi gives -8.75, so -8, and
    // back -5.6, so -5. A dpi of zero or less returns the value unchanged. The largest int at 192
    // dpi stays at that limit instead of wrapping, while halving it must still be exact, so the
    // product needs more than 32 bits.
    struct Case {
        int value, dpi, from96, to96;
    } cases[] = {
        {800, 96, 800, 800},      {800, 144, 1200, 533},  {1200, 144, 1800, 800},
        {-7, 120, -8, -5},        {101, 120, 126, 80},    {100, 0, 100, 100},
        {100, -1, 100, 100},      {2147483647, 192, 2147483647, 1073741823},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KyDPI::scaleFrom96(c.value, c.dpi), c.from96) << c.value << " at " << c.dpi;
        EXPECT_EQ(KyDPI::scaleTo96(c.value, c.dpi), c.to96) << c.value << " at " << c.dpi;
    }
}

TEST(WindowPlacement, SavedNormalWindowGivesTheDocumentedText)
{
    StrStoreEx text;
    KyFormGeometry form;
    form.left = 10, form.top = 20, form.width = 800, form.height = 600;
    // The text is a leading 1, the count of values that follow, then left, top, width, height,
    // state and dpi, with a comma after each one, the last included.
    ASSERT_TRUE(KyStuff::computeFormStuff(text, form, 0));
    EXPECT_EQ(textOf(text), u"1,6,10,20,800,600,2,96,");

    KyFormPlacement placement;
    ASSERT_TRUE(KyStuff::readFormPlacement(text, placement));
    EXPECT_EQ(placement.count, 6);
    EXPECT_EQ(placement.left, 10);
    EXPECT_EQ(placement.top, 20);
    EXPECT_EQ(placement.width, 800);
    EXPECT_EQ(placement.height, 600);
    EXPECT_EQ(placement.state, 2);
    EXPECT_EQ(placement.dpi, 96);
}

TEST(WindowPlacement, SavingFollowsTheWindowState)
{
    // At 144 dpi the size 1200x900 is stored as 800x600, but left and top are stored unscaled, so
    // -5 and 7 reappear as they are.
    KyFormGeometry normal144;
    normal144.left = -5, normal144.top = 7, normal144.width = 1200, normal144.height = 900, normal144.dpi = 144;
    KyFormGeometry maximized = normal144;
    maximized.show = KyFormGeometry::Show::Maximized;
    // A maximized window is saved with this rectangle instead of its current bounds: 1500x300 at
    // 144 dpi becomes 1000x200, at 30,40.
    maximized.normal = KyRect{30, 40, 30 + 1500, 40 + 300};
    KyFormGeometry minimized = normal144;
    minimized.show = KyFormGeometry::Show::Minimized;

    // Flag 0x4 adds 4 to the state, so 2 becomes 6 and 3 becomes 7. Flag 0x1 takes the position
    // from the earlier text, or -1,-1 if there is none. A minimized window keeps both position and
    // size from that text, not rescaled, yet gets state 2 and the new dpi. A four-value text grows
    // to six, and a seventh value such as 77 is carried over.
    struct Case {
        const char16_t* before;
        const KyFormGeometry* form;
        unsigned flags;
        const char16_t* after;
    } cases[] = {
        {u"", &normal144, 0x0, u"1,6,-5,7,800,600,2,144,"},
        {u"", &normal144, 0x4, u"1,6,-5,7,800,600,6,144,"},
        {u"1,6,1,2,3,4,2,96,", &normal144, 0x1, u"1,6,1,2,800,600,2,144,"},   // position kept
        {u"", &normal144, 0x1, u"1,6,-1,-1,800,600,2,144,"},
        {u"", &maximized, 0x0, u"1,6,30,40,1000,200,3,144,"},
        {u"", &maximized, 0x4, u"1,6,30,40,1000,200,7,144,"},
        {u"1,6,1,2,3,4,3,96,", &minimized, 0x0, u"1,6,1,2,3,4,2,144,"},
        {u"1,4,1,2,3,4,", &minimized, 0x4, u"1,6,1,2,3,4,6,144,"},
        {u"2,6,1,2,3,4,3,96,", &minimized, 0x0, u"1,6,-1,-1,-1,-1,2,144,"},   // invalid text: nothing kept
        {u"1,7,1,2,3,4,5,6,77,", &normal144, 0x0, u"1,7,-5,7,800,600,2,144,77,"},
    };
    for (const Case& c : cases) {
        // The text is both input and output, so each case starts from its own copy.
        StrStoreEx text(c.before);
        ASSERT_TRUE(KyStuff::computeFormStuff(text, *c.form, c.flags));
        EXPECT_EQ(textOf(text), c.after) << std::string(c.before, c.before + std::char_traits<char16_t>::length(c.before));
    }
}

TEST(WindowPlacement, InvalidOrShortTextsHoldNoPlacement)
{
    // At least four values are needed. A well-formed text with only three is refused but still
    // reports its count, whereas a malformed one leaves count and state at 0.
    struct Case {
        const char16_t* text;
        bool valid;
        int count, state;
    } cases[] = {
        {u"", false, 0, 0},
        {u"1,3,1,2,3,", false, 3, 0},
        {u"1,4,1,2,3,4,", true, 4, 0},       // four values: state 0
        {u"1,5,1,2,3,4,1,", true, 5, 1},
        {u"1,6,1,2,3,4,2,96", false, 0, 0},  // last comma missing
        {u"1,6,1,2,3,4,2,", false, 0, 0},    // fewer values than the count
        {u"1,2,1,2,3,", false, 0, 0},        // more text after the last comma
        {u"2,4,1,2,3,4,", false, 0, 0},
        {u"1,4,1,x,3,4,", false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh struct for each case keeps values from an earlier row from hiding a failed read.
        KyFormPlacement placement;
        EXPECT_EQ(KyStuff::readFormPlacement(StrStoreEx(c.text), placement), c.valid)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(placement.count, c.count);
        EXPECT_EQ(placement.state, c.state);
    }
}

TEST(WindowPlacement, BoundsAreKeptOnTheDesktop)
{
    const KyRect desktop{0, 0, 1920, 1080};
    struct Case {
        int left, top, width, height;
        bool moved;
        int expectLeft, expectTop;
    } cases[] = {
        {100, 100, 800, 600, false, 100, 100},
        {100, 1040, 800, 600, true, 100, 480},   // 40 above the bottom: bottom meets bottom
        {100, 430, 800, 700, true, 100, 380},    // partly below the bottom: wholly on the desktop
        {100, 480, 800, 600, false, 100, 480},   // just fits: stays
        {100, -30, 800, 600, true, 100, 0},
        {-10, 100, 800, 600, true, 0, 100},
        {1900, 100, 800, 600, true, 1120, 100},
        {1500, 100, 800, 600, true, 1120, 100},
        {100, 1070, 800, 1500, true, 100, 0},    // taller than the desktop: caption stays on it
    };
    for (const Case& c : cases) {
        // The call changes left and top in place, so the table's values are copied first.
        int left = c.left, top = c.top;
        EXPECT_EQ(KyStuff::KyCheckFormBounds(left, top, c.width, c.height, desktop), c.moved) << c.left << "," << c.top;
        EXPECT_EQ(left, c.expectLeft);
        EXPECT_EQ(top, c.expectTop);
    }
}

TEST(WindowPlacement, ResolvedBoundsFollowTheFlags)
{
    const KyRect desktop{0, 0, 1920, 1080};
    const KyRect current{50, 60, 50 + 300, 60 + 200};
    const int left = 10, top = 1050, width = 800, height = 600, negative = -1;

    // The window would end at 1050 + 600 = 1650, below 1080, so top moves up to 480.
    KyFormBounds b = KyStuff::resolveFormBounds(current, &left, &top, &width, &height, 0x0, 144, desktop);
    EXPECT_TRUE(b.setPosition);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 1080 - 600);
    EXPECT_EQ(b.width, 800);

    // Scaling comes before the desktop check: 600 becomes 900 at 144 dpi, and top is derived from
    // the scaled height. With the order reversed, top would be 480 and the window would end at
    // 1380.
    b = KyStuff::resolveFormBounds(current, &left, &top, &width, &height, KyStuff::BoundsScaleFrom96, 144, desktop);
    EXPECT_EQ(b.width, 1200);
    EXPECT_EQ(b.height, 900);
    EXPECT_EQ(b.top, 1080 - 900);

    // With size only, the passed position is ignored and the current one is reported, while the
    // size is still scaled.
    b = KyStuff::resolveFormBounds(current, &left, &top, &width, &height,
                                   KyStuff::BoundsScaleFrom96 | KyStuff::BoundsSizeOnly, 144, desktop);
    EXPECT_FALSE(b.setPosition);
    EXPECT_EQ(b.left, 50);
    EXPECT_EQ(b.width, 1200);

    // The frame counts: a window whose title bar and borders add 4 x 30 ends on the desktop too.
    b = KyStuff::resolveFormBounds(current, &left, &top, &width, &height, 0x0, 144, desktop, 4, 30);
    EXPECT_EQ(b.top, 1080 - 600 - 30);
    EXPECT_EQ(b.left, 10);

    // A null pointer or a negative size means the current value is used. It is already in the
    // window's own pixels, so the scale flag must not touch it: width stays 300, not 450.
    b = KyStuff::resolveFormBounds(current, nullptr, nullptr, &negative, nullptr, KyStuff::BoundsScaleFrom96, 144,
                                   desktop);
    EXPECT_TRUE(b.setPosition);
    EXPECT_EQ(b.left, 50);
    EXPECT_EQ(b.top, 60);
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, 200);
}

// A size kept from a larger screen comes back cut to this one, frame included, and then wholly on
// it: the 1280x1000 screen's 1152x900 window on a 1280x800 one (a title bar of 30, borders of 2).
TEST(WindowPlacement, ASizeFromALargerScreenIsCutToThisOneFrameIncluded)
{
    const KyRect small{0, 0, 1280, 800};
    // Width and height exclude the frame, so the limit is the desktop less the frame: 800 - 32 =
    // 768 high. The size is cut first; then top 40 would end at 40 + 768 + 32 = 840, so it moves
    // to 0.
    const struct {
        const char* name;
        int left, top, width, height;
        unsigned int flags;
        int frameWidth, frameHeight;
        int expectLeft, expectTop, expectWidth, expectHeight;
    } cases[] = {
        {"taller, with a frame", 64, 40, 1152, 900, 0, 4, 32, 64, 0, 1152, 800 - 32},
        {"taller and wider", 0, 0, 1600, 1200, 0, 4, 32, 0, 0, 1280 - 4, 800 - 32},
        {"no frame known yet", 64, 40, 1152, 900, 0, 0, 0, 64, 0, 1152, 800},
        {"size only", 64, 40, 1152, 900, KyStuff::BoundsSizeOnly, 4, 32, 50, 60, 1152, 800 - 32},
        {"fits: kept", 64, 40, 1000, 700, 0, 4, 32, 64, 40, 1000, 700},
    };
    const KyRect current{50, 60, 50 + 300, 60 + 200};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KyFormBounds b = KyStuff::resolveFormBounds(current, &c.left, &c.top, &c.width, &c.height, c.flags,
                                                          96, small, c.frameWidth, c.frameHeight);
        EXPECT_EQ(b.width, c.expectWidth);
        EXPECT_EQ(b.height, c.expectHeight);
        EXPECT_EQ(b.left, c.expectLeft);
        EXPECT_EQ(b.top, c.expectTop);
        // Size only leaves the window where it is, so it may still overhang: 60 + 768 + 32 = 860
        // is past 800. The edge checks therefore apply just when a position is set.
        if (b.setPosition) {
            EXPECT_LE(b.top + b.height + c.frameHeight, small.bottom);
            EXPECT_LE(b.left + b.width + c.frameWidth, small.right);
        }
    }
}

}  // namespace
