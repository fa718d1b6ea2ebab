// Helpers of the widget tests: their main (offscreen unless a platform is chosen, a private runtime
// folder for Qt, one QApplication around all tests) and a test that a picture shows something.
#pragma once

#include "../core/DialogWaiter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>

namespace coretest {

// True when every pixel has the colour of the first one (or there is no picture).
inline bool isBlank(const QImage& image)
{
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

// The application of a widget benchmark: offscreen unless a platform is chosen.
inline std::unique_ptr<QApplication> makeBenchApplication()
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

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

// The main of a widget test file. A program built from several test files (QM_TEST_GROUPS in
// cmake/QmTesting.cmake) defines this empty and has QM_GUI_TEST_PROGRAM_MAIN() once, after them.
#define QM_GUI_TEST_PROGRAM_MAIN() \
    int main(int argc, char** argv) { return coretest::runGuiTests(argc, argv); }
#ifndef QM_GUI_TEST_MAIN
#define QM_GUI_TEST_MAIN() QM_GUI_TEST_PROGRAM_MAIN()
#endif
