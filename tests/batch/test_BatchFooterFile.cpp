// The report's footer file: an HTML fragment whose code page a byte-order mark or a declared
// charset decides, else UTF-8 when its bytes are UTF-8, else the system code page.
#include "BatchReportSupport.h"

using namespace batchtest;

namespace {

class FooterFile : public ReportJob {
protected:
    // The footer of a report whose footer file holds these bytes.
    std::string footerOf(const std::string& bytes)
    {
        const std::string name = file("footer.html");
        writeFile(name, bytes);
        BatchWizClass::of(program->batchOptions)->setString(w(name).c_str(), BatchWizClass::SetFooterFile);
        job->process_InitializePart1_GetFooter();
        const std::string html = compileOneFile();
        const size_t start = html.find("\n<footer>\r\n");
        const size_t end = html.find("\r\n</footer>");
        if (start == std::string::npos || end == std::string::npos || end < start) return "(none)";
        return html.substr(start + 11, end - start - 11);
    }
};

TEST_F(FooterFile, TheMarkTheDeclarationOrValidUtf8DecidesTheCodePage)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string footer;
    } rows[] = {
        {"UTF-8", "<p>Fu\xC3\x9Fzeile \xE2\x82\xAC</p>", "<p>Fu\xC3\x9Fzeile \xE2\x82\xAC</p>"},
        {"UTF-8 with mark", "\xEF\xBB\xBF<p>Fu\xC3\x9Fzeile</p>", "<p>Fu\xC3\x9Fzeile</p>"},
        {"system code page", "<p>Fu\xDFzeile \x80</p>", "<p>Fu\xC3\x9Fzeile \xE2\x82\xAC</p>"},
        {"declared", "<p>x</p><meta charset=\"iso-8859-15\">Fu\xDFzeile \xA4",
         "<p>x</p><meta charset=\"iso-8859-15\">Fu\xC3\x9Fzeile \xE2\x82\xAC"},
        {"ASCII", "<p>$\"CURRENTDATE\"</p>", "<p>2026-12-14</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(footerOf(row.bytes), row.footer);
    }
    for (const std::string& line : lines())
        EXPECT_EQ(line.find("cannot be opened"), std::string::npos) << line;
}

}  // namespace
