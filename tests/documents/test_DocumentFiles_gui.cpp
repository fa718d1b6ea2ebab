// The document record's files: byte-identical load and save in every encoding, the encoding check,
// saves that fail without harming the old file, copy names taken exclusively, and the file-time
// watch on a fake clock.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "../platform/ThreadRightsTestSupport.h"
#include "DocumentTestSupport.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyFakeServices.h"
#include "KyFile.h"

using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Base for tests that open, change and save real files. Each test gets a sandbox of its own, and
// fixtures are copied into it before use, so a save or a deliberate overwrite cannot reach the
// originals. Records are opened either through openRecord, as a whole, or through loadStep, which
// runs the loading step alone and shows its own result codes.
class DocumentFiles : public ::testing::Test {
protected:
    DocumentSandbox box;
    std::string copyOf(const std::string& fixtureName, const std::string& as)
    {
        const std::string path = box.file(as);
        // Overwriting lets a table test use one name for every row: the next fixture simply
        // replaces the last one.
        fs::copy_file(fixture(fixtureName), path, fs::copy_options::overwrite_existing);
        return path;
    }
    // Opens a copy of a fixture as doc.html; its bytes go to original, the load's result to rc.
    std::unique_ptr<fileinfoclass> openCopy(const std::string& fixtureName, std::string& original, int& rc)
    {
        const std::string path = copyOf(fixtureName, "doc.html");
        // Read before the record opens the file, so later comparisons are with the bytes as they
        // were, whatever opening does.
        original = readBytes(path);
        return openRecord(path, &rc);
    }
    // The loading step alone, into a record, with an explicit code page.
    static int loadStep(fileinfoclass& record, const std::string& path, codepage_t codePage)
    {
        fileinfoclass::LoadArgsClass args;
        // args.fileName only points into this string, so it has to live until load2 returns.
        const std::u16string name = u16(path);
        args.fileName = name.c_str();
        args.doc = record.editDoc;
        args.record = &record;
        args.codePage = codePage;
        // The loading step writes its message straight into the record, where the tests look for
        // it.
        args.errorText = &record.loadError;
        return fileinfoclass::load2(args);
    }
};

TEST_F(DocumentFiles, LoadThenSaveGivesTheSameBytesInEveryEncoding)
{
    // Expected results for each fixture. Code page 0 is what the Windows-1252 rows give. bomFlags
    // is 1 for a UTF-8 mark, 2 for big-endian and 4 for little-endian UTF-16; the UTF-32 rows have
    // a mark but keep 0, so sourceBom and bomFlags have to be checked separately.
    const struct {
        const char* fixture;
        codepage_t codePage;
        bool bom;
        uint32_t bomFlags;
        const char16_t* text;   // a piece of the decoded text, or null
    } cases[] = {
        {"round_trip/utf8_bom.html", KyCodePage::CP_UTF8, true, 1, u"Caf\u00e9 \U0001F600"},
        {"round_trip/utf8_declared.html", KyCodePage::CP_UTF8, false, 0, u"Caf\u00e9 \U0001F600"},
        {"round_trip/utf16le_bom.html", 1200, true, 4, u"Caf\u00e9 \U0001F600"},
        {"round_trip/utf16be_bom.html", 1201, true, 2, nullptr},
        {"round_trip/cp1252_undefined_bytes.html", 0, false, 0, nullptr},
        // Read in the encoding browsers see.
        {"encoding_as_browsers_see/meta_without_head_koi8r.html", 20866, false, 0,
         u"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439, \u043C\u0438\u0440"},
        {"encoding_as_browsers_see/pragma_after_comment_euckr.html", 949, false, 0, u"\uD55C\uAD6D\uC5B4 \uBB38\uC11C"},
        {"encoding_as_browsers_see/doctype_gb18030.html", 54936, false, 0, u"\u4E2D\u6587\u6587\u6863 \U0001F600"},
        {"encoding_as_browsers_see/style_sheet_charset_koi8r.css", 20866, false, 0, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"encoding_as_browsers_see/utf32le_bom.html", 12000, true, 0, u"Caf\u00E9 \U0001F600"},
        {"encoding_as_browsers_see/utf32be_bom.html", 12001, true, 0, u"Caf\u00E9 \U0001F600"},
        {"encoding_as_browsers_see/undeclared_utf8.html", KyCodePage::CP_UTF8, false, 0,
         u"Caf\u00E9 \u2014 na\u00EFve \U0001F600"},
        {"encoding_as_browsers_see/undeclared_windows1252.html", 0, false, 0, u"Caf\u00E9 \u2014 na\u00EFve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string original;
        // 99 is none of the expected results, so a load that leaves rc unset fails the check
        // below.
        int rc = 99;
        auto record = openCopy(c.fixture, original, rc);
        ASSERT_EQ(rc, 0) << u8(record->loadError.c_str());
        const std::string path = u8(record->path.c_str());
        EXPECT_EQ(record->sourceCodePage, c.codePage);
        EXPECT_EQ(record->sourceBom, c.bom);
        EXPECT_EQ(record->bomFlags, c.bomFlags);
        // Decoding fills the edit document, but that must not count as an edit by the user.
        EXPECT_FALSE(record->editDoc->isModified());
        if (c.text) {
            EXPECT_NE(record->editDoc->text().find(c.text), std::u16string::npos) << u8(record->editDoc->text());
        }
        // With the file gone, the bytes compared below can only come from the save, not from a
        // save that silently did nothing.
        fs::remove(path);
        ASSERT_EQ(record->saveToFileNormal(), 0);
        EXPECT_EQ(readBytes(path), original);
        // Saving must not change the remembered mark, or a second save could write other bytes
        // than the first.
        EXPECT_EQ(record->bomFlags, c.bomFlags);
    }
}

TEST_F(DocumentFiles, MalformedUtf16AndUtf32AreRefusedWithTheReasonAndLeftAsTheyAre)
{
    // Each reason is searched for as a part of the message, so wording around it may vary.
    // Positions are given in decimal and hexadecimal, as in 28 (0x1C).
    const struct {
        const char* fixture;
        const char* reason;
    } cases[] = {
        {"malformed_utf16/odd_final_byte.html",
         "UTF-16 encoding problem found. The document ends inside a character: 1 byte(s) at position 28 (0x1C)"},
        {"malformed_utf16/unpaired_high_surrogate.html",
         "UTF-16 encoding problem found. Found an unpaired surrogate D83D at position 10 (0xA)."},
        {"malformed_utf16/unpaired_low_surrogate.html",
         "UTF-16 encoding problem found. Found an unpaired surrogate DC00 at position 8 (0x8)."},
        {"malformed_utf32/value_beyond_unicode.html",
         "UTF-32 encoding problem found. Found the value 0x00110000, which is no Unicode character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string original;
        int rc = 99;
        auto record = openCopy(c.fixture, original, rc);
        // The encoding check refuses the file with -1 before the loading step gets to decode it;
        // that step run alone reports -4 for bad UTF-8 in a later test.
        EXPECT_EQ(rc, -1);
        const std::string path = u8(record->path.c_str());
        EXPECT_NE(u8(record->loadError.c_str()).find(c.reason), std::string::npos) << u8(record->loadError.c_str());
        EXPECT_TRUE(record->state & fileinfoclass::FIS_ENCODING_CHECK_FAILED);
        EXPECT_EQ(readBytes(path), original);
    }
}

// UTF-16 without a mark opens in its byte order; zero bytes that come with control units (binary
// data) are still refused.
TEST_F(DocumentFiles, Utf16WithoutAMarkOpensAndBinaryDataIsStillRefused)
{
    // The lengths are passed explicitly because a plain C string would end at the first zero byte.
    // "<p>Café</p>" with its line feed is 12 characters, hence 24 bytes in either byte order.
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        codepage_t codePage;
    } cases[] = {
        {"le.html", std::string("<\0p\0>\0C\0a\0f\0\xE9\0<\0/\0p\0>\0\n\0", 24), 0, 1200},
        {"be.html", std::string("\0<\0p\0>\0C\0a\0f\0\xE9\0<\0/\0p\0>\0\n", 24), 0, 1201},
        {"binary.html", std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF!\xF9\x04\x01\0\0\0\0", 28), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = box.file(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        int rc = 99;
        auto record = openRecord(path, &rc);
        EXPECT_EQ(rc, c.result) << u8(record->loadError.c_str());
        // The refused row has no decoded text to compare. It must name the zero bytes as the
        // reason and leave the file alone; its codePage column is not looked at.
        if (c.result != 0) {
            EXPECT_NE(u8(record->loadError.c_str()).find("NULL bytes"), std::string::npos)
                << u8(record->loadError.c_str());
            EXPECT_EQ(readBytes(path), c.bytes);
            continue;
        }
        EXPECT_EQ(record->sourceCodePage, c.codePage);
        EXPECT_FALSE(record->sourceBom);
        EXPECT_EQ(record->editDoc->text(), u"<p>Caf\u00e9</p>\n");
        // Saved again as it came (no mark), it opens again the same.
        fs::remove(path);
        // No mark was found, so none is written, and the byte order has to be recognised from the
        // text again at the next opening.
        ASSERT_EQ(record->saveToFileNormal(), 0);
        EXPECT_EQ(readBytes(path), c.bytes);
    }
    // What Save with Encoding writes by default for UTF-16 (no mark) opens again.
    const std::string path = box.file("saved.html");
    std::ofstream(path, std::ios::binary) << "<p>saved</p>\n";
    int rc = 99;
    auto record = openRecord(path, &rc);
    ASSERT_EQ(rc, 0);
    // Changes only how the document will be written: UTF-16 little-endian without a mark. The 13
    // ASCII characters then take 26 bytes, each followed by a zero byte.
    record->setCodePageEx(1200, false, 0);
    ASSERT_EQ(record->saveToFileNormal(), 0);
    EXPECT_EQ(readBytes(path), std::string("<\0p\0>\0s\0a\0v\0e\0d\0<\0/\0p\0>\0\n\0", 26));
    // A second record reads the file afresh, so its code page comes from the bytes and not from
    // what the first record remembers.
    auto reopened = openRecord(path, &rc);
    EXPECT_EQ(rc, 0) << u8(reopened->loadError.c_str());
    EXPECT_EQ(reopened->sourceCodePage, 1200);
    EXPECT_EQ(reopened->editDoc->text(), u"<p>saved</p>\n");
}

TEST_F(DocumentFiles, AByteOrderMarkDecidesTheCheckAsItDecidesTheLoad)
{
    // A UTF-16 file whose record asks for Windows-1252: the mark wins, and its zero bytes are no fault.
    const std::string path = copyOf("round_trip/utf16le_bom.html", "marked.html");
    fileinfoclass record(nullptr);
    EXPECT_EQ(loadStep(record, path, 1252), 0) << u8(record.loadError.c_str());
    // The edit document carries the code page really used, 1200, not the 1252 that was asked for.
    EXPECT_EQ(record.editDoc->codePage, 1200);
    EXPECT_NE(record.editDoc->text().find(u"Caf\u00e9 \U0001F600"), std::u16string::npos);
}

TEST_F(DocumentFiles, TheWindows1252BytesWithoutCharactersComeBackAsTheyWere)
{
    const std::string path = copyOf("round_trip/cp1252_undefined_bytes.html", "ansi.html");
    auto record = openRecord(path);
    // 0x81 and 0x8D have no character in 1252: they stand for themselves.
    const std::u16string text = record->editDoc->text();
    // The euro sign is an ordinary 1252 character beside the two undefined bytes, so this one
    // search covers both kinds. Mapping the undefined ones to a replacement character would lose
    // them at the next save.
    EXPECT_NE(text.find(u"\u20AC \u0081 \u008D"), std::u16string::npos);
    EXPECT_NE(text.find(u"\u201Cquoted\u201D"), std::u16string::npos);
}

TEST_F(DocumentFiles, BadUtf8FailsTheLoadAndLeavesTextCaretAndTopLineAlone)
{
    // A long document, shown in a view scrolled down with its caret inside.
    std::string good = "<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    // 200 rows are far more than a view 300 pixels high can show, so there is a scroll position to
    // lose.
    for (int i = 0; i < 200; ++i) good += "<p>line " + std::to_string(i) + "</p>\r\n";
    const std::string path = box.file("page.html");
    writeBytes(path, good);
    auto record = openRecord(path);
    ASSERT_EQ(record->sourceCodePage, KyCodePage::CP_UTF8);
    KyEditView view;
    view.resize(400, 300);
    view.showDocument(record->editDoc);
    // Three characters past the start of the line is just behind its "<p>", a place that a caret
    // reset to the start of the text or line would not match.
    view.setCursorOffsetRaw(record->editDoc->lineStart(120) + 3);
    // Set after the caret, since moving the caret may scroll the view and undo the top line chosen
    // here.
    view.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 100);
    const int64_t caret = view.cursorOffset();
    const std::u16string before = record->editDoc->text();

    // Replaces the file behind the open record, as another program would.
    fs::copy_file(fixture("bad_utf8/broken_sequence.html"), path, fs::copy_options::overwrite_existing);
    EXPECT_EQ(record->reload(), -1);
    EXPECT_NE(u8(record->loadError.c_str()).find("UTF-8 encoding problem found."), std::string::npos)
        << u8(record->loadError.c_str());
    EXPECT_TRUE(record->state & fileinfoclass::FIS_ENCODING_CHECK_FAILED);
    // The bad bytes have to be refused before the edit document is touched. Clearing it first and
    // restoring it afterwards would bring back the text but not the caret and the top line.
    EXPECT_EQ(record->editDoc->text(), before);
    EXPECT_EQ(view.cursorOffset(), caret);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 100);

    // The direct load of the bad file names the problem too, with -4 from the loading step.
    fileinfoclass fresh(nullptr);
    EXPECT_EQ(loadStep(fresh, path, KyCodePage::CP_UTF8), -4);
}

// Edits a saved document, runs a save that must fail, and checks that the old file stayed whole and
// the document still counts as modified.
void expectFailedSaveKeepsOldFile(fileinfoclass& record, const std::string& path)
{
    // Taken before the edit and the save, as the yardstick for the file afterwards.
    const std::string old = readBytes(path);
    // 20,000 ASCII characters are 20,000 bytes in UTF-8, more than the 16,384 of the small tmpfs,
    // so the new content cannot fit there whatever else is free.
    record.editDoc->insertText(0, std::u16string(20000, u'x'));
    ASSERT_TRUE(record.editDoc->isModified());
    // A write failure reaches the caller as an exception, not as a result code; the flag for
    // unsaved changes must survive it, or closing could lose the edit without a question.
    EXPECT_THROW(record.saveToFileNormal(), Exception);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(record.editDoc->isModified());
    // A failed save must also clear away its unfinished temporary file, so no name in the folder
    // may contain ".tmp".
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(DocumentFiles, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    const std::string path = copyOf("round_trip/utf8_bom.html", "full.html");
    auto record = openRecord(path);
    // The failure is set on the KyFile class, not on this record, so it must be switched off again
    // below or later saves in the process would meet it too.
    KyFile::setWriteFailureAfter(100, ENOSPC);
    expectFailedSaveKeepsOldFile(*record, path);
    KyFile::setWriteFailureAfter(-1, 0);
}

TEST_F(DocumentFiles, ASmallTmpfsThatFillsUpKeepsTheOldFile)
{
    const fs::path mountPoint = box.sandbox.sandbox.root / "small";
    fs::create_directories(mountPoint);
    // Mounting needs rights that many test environments do not grant, so the test is skipped there
    // and not failed.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    {
        // The inner block ends the record's life before the unmount, so nothing it may hold open
        // keeps the mount busy.
        const std::string path = (mountPoint / "page.html").string();
        fs::copy_file(fixture("round_trip/utf8_bom.html"), path);
        auto record = openRecord(path);
        expectFailedSaveKeepsOldFile(*record, path);
    }
    ::umount(mountPoint.c_str());
}

TEST_F(DocumentFiles, AReadOnlyFolderFailsTheSaveAndKeepsTheOldFile)
{
    const fs::path folder = box.sandbox.sandbox.root / "locked";
    fs::create_directories(folder);
    const std::string path = (folder / "page.html").string();
    fs::copy_file(fixture("round_trip/utf8_bom.html"), path);
    auto record = openRecord(path);
    // Taken away only after the fixture is copied and opened. Read and execute stay, so the helper
    // can still read the file and list the folder, while creating or renaming a file in it is
    // refused.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // The save runs on a thread of its own, which can give up the rights that let root write anyway.
    std::thread saver([&] {
        if (!threadrights::dropFileOverridesInThisThread()) {
            ADD_FAILURE() << "cannot drop the file capabilities";
            return;
        }
        expectFailedSaveKeepsOldFile(*record, path);
    });
    // Joined before the rights are given back; otherwise the save could run in a folder that is
    // writable again. Restoring them lets the sandbox be cleaned up.
    saver.join();
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(DocumentFiles, SavingThroughALinkKeepsTheLink)
{
    const std::string target = copyOf("round_trip/utf8_declared.html", "real.html");
    const std::string link = box.file("link.html");
    fs::create_symlink(target, link);
    auto record = openRecord(link);
    record->editDoc->insertText(0, u"<!-- changed -->");
    // The save works by renaming a temporary file. Renamed onto the link's own path, it would
    // replace the link by a plain file and leave the target with its old text.
    ASSERT_EQ(record->saveToFileNormal(), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    // rfind with position 0 tests whether the text starts with the mark.
    EXPECT_EQ(readBytes(target).rfind("<!-- changed -->", 0), 0u);
    EXPECT_FALSE(record->editDoc->isModified());
}

TEST_F(DocumentFiles, CopiesAreNamedBesideTheDocumentAndNeverOverwriteAnotherFile)
{
    const std::string path = copyOf("round_trip/utf8_declared.html", "index.html");
    auto record = openRecord(path);
    // Without a target name the record chooses one beside the document and keeps it in
    // tempCopyPath.
    ASSERT_EQ(record->saveToFileEx(nullptr, -1, false, fileinfoclass::SaveTempCopy), 0);
    EXPECT_EQ(u8(record->tempCopyPath.c_str()), box.file("~qmv__index.html"));
    // Someone else's file under the first name: the copy takes the next number and leaves it.
    ASSERT_EQ(record->saveToFileEx(nullptr, -1, false, fileinfoclass::SavePreviewCopy), 0);
    EXPECT_EQ(u8(record->previewCopyPath.c_str()), box.file("~qmv_wb_index.html"));
    fs::remove(box.file("~qmv__index.html"));
    // Emptying the remembered path makes the record look for a name again instead of reusing its
    // earlier copy.
    record->tempCopyPath.setString(u"");
    writeBytes(box.file("~qmv__index.html"), "someone else's");
    writeBytes(box.file("~qmv_wb_other"), "");
    // The first preview copy is not removed here, so its name is still taken and the next one gets
    // number 1: "~qmv_wb1_index.html".
    record->previewCopyPath.setString(u"");
    ASSERT_EQ(record->saveToFileEx(nullptr, -1, false, fileinfoclass::SaveTempCopy), 0);
    ASSERT_EQ(record->saveToFileEx(nullptr, -1, false, fileinfoclass::SavePreviewCopy), 0);
    EXPECT_EQ(u8(record->tempCopyPath.c_str()), box.file("~qmv_1_index.html"));
    EXPECT_EQ(u8(record->previewCopyPath.c_str()), box.file("~qmv_wb1_index.html"));
    EXPECT_EQ(readBytes(box.file("~qmv__index.html")), "someone else's");
    // Code page -1 and no guess (the load checked the encoding): UTF-8 with a byte-order mark.
    const std::string copy = readBytes(box.file("~qmv_1_index.html"));
    EXPECT_EQ(copy, "\xEF\xBB\xBF" + readBytes(path));
    // This kind of copy needs a target from the caller; a null one is answered with -3.
    EXPECT_EQ(record->saveToFileEx(nullptr, -1, false, fileinfoclass::SaveCopyTo), -3);
    // The record's copies go with it; other files stay.
    const std::string temp = u8(record->tempCopyPath.c_str());
    // The paths are copied out first because the record that holds them is destroyed next.
    const std::string preview = u8(record->previewCopyPath.c_str());
    record.reset();
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(preview));
    EXPECT_TRUE(fs::exists(box.file("~qmv__index.html")));
}

// A file opened and checked once, unchanged, on a fake clock.
class FileWatch : public DocumentFiles {
protected:
    void SetUp() override
    {
        path = copyOf("round_trip/utf8_declared.html", "watched.html");
        record = openRecord(path);
        // A full second is past the half-second limit, so this check really looks at the disk. It
        // also fixes the time from which the tests below count.
        clock.advance(1000);
        EXPECT_EQ(record->hasFileTimeChangedEx(1), 0);
    }
    // Declared before the record, so it is installed when SetUp opens the file and is still there
    // while the record is destroyed.
    KyFakeClock clock;
    std::string path;
    std::unique_ptr<fileinfoclass> record;
};

TEST_F(FileWatch, TheDiskIsCheckedAtMostEveryHalfSecond)
{
    // Within 500 ms the answer is 0 without a look at the disk, even with the file gone.
    fs::remove(path);
    clock.advance(400);
    EXPECT_EQ(record->hasFileTimeChangedEx(1), 0);
    // Now 600 ms have passed since the check in SetUp, so the disk is looked at again and the
    // missing file is found.
    clock.advance(200);
    EXPECT_EQ(record->hasFileTimeChangedEx(0), 2);
    EXPECT_FALSE(record->editDoc->isModified());
    // Argument 0 only asks, while 1 also marks the document as modified. The clock stands still
    // between the two calls, yet the second still answers 2.
    EXPECT_EQ(record->hasFileTimeChangedEx(1), 2);
    EXPECT_TRUE(record->editDoc->isModified());
    EXPECT_FALSE(record->hasFileTime);
    // Reporting the loss dropped the stored file time. With nothing left to compare, argument 1
    // answers 0 and argument 0 answers -1, so the user is told once.
    EXPECT_EQ(record->hasFileTimeChangedEx(1), 0);
    EXPECT_EQ(record->hasFileTimeChangedEx(0), -1);
}

TEST_F(FileWatch, AChangedFileIsReportedUntilItIsLoadedAgain)
{
    writeBytes(path, readBytes(path) + "<!-- more -->");
    clock.advance(600);
    EXPECT_EQ(record->hasFileTimeChangedEx(1), 1);
    clock.advance(600);
    // Reporting a change does not take over the new file time, so the same change is reported
    // again until a load does.
    EXPECT_EQ(record->hasFileTimeChangedEx(1), 1);
    ASSERT_EQ(record->reload(), 1);
    clock.advance(600);
    EXPECT_EQ(record->hasFileTimeChangedEx(1), 0);
}

}  // namespace

QM_GUI_TEST_MAIN()
