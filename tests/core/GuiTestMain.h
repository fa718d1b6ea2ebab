// The main of a widget test: offscreen unless a platform is chosen, a private runtime folder for
// Qt, one QApplication around all tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace coretest {

inline int runGuiTests(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder; a fresh one keeps it quiet.
    std::string runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        char folder[] = "/tmp/qm-runtime-XXXXXX";
        if (::mkdtemp(folder)) runtime = folder;
        if (!runtime.empty()) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    int rc;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (!runtime.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runtime, ec);
    }
    return rc;
}

}  // namespace coretest
