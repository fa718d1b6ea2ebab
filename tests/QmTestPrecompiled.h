// The headers most window tests include, precompiled once per test folder whose libraries bring
// Qt (cmake/QmTesting.cmake) and taken before each test file of it. Only standard, GoogleTest and
// Qt headers: what a test file includes itself still decides what it sees of the tree. Qt Test
// stays out, because its header changes with the Qt modules each program links.
#pragma once
// Diagnostics inside the standard headers stay where they belong (the compiler would otherwise
// report them through the precompiled copy).
#pragma GCC system_header

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef QT_WIDGETS_LIB
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#endif
