// The page the tests of the Styles and Accessibility tabs validate, offscreen and in an X session:
// two style faults (lines 7 and 12) and two accessibility faults (lines 13 and 14).
#pragma once

namespace mwtest {

inline constexpr const char* MessageTabsPage =
    "<!DOCTYPE html>\n"                           // 1
    "<html lang=\"en\">\n"                        // 2
    "<head>\n"                                    // 3
    "<meta charset=\"utf-8\">\n"                  // 4
    "<title>Tabs</title>\n"                       // 5
    "<style>\n"                                   // 6
    "p { colr: red }\n"                           // 7
    "</style>\n"                                  // 8
    "</head>\n"                                   // 9
    "<body>\n"                                    // 10
    "<main>\n"                                    // 11
    "<p style=\"color: blu\">x</p>\n"             // 12
    "<p><img src=\"a.png\"></p>\n"                // 13
    "<p><button type=\"button\"></button></p>\n"  // 14
    "</main>\n"
    "</body>\n"
    "</html>\n";

}  // namespace mwtest
