// The paths a test program names by a definition (QM_TEST_DATA, the folder of its fixtures; a
// built program or engine folder): each such NAME expands to qm_test_path("NAME"), whose answers a
// source generated for the program holds (qm_path_definitions, cmake/QmTesting.cmake). So the
// compile commands of the test files name no folder of the tree or of the build, and a fresh
// clone's build takes them from the machine's ccache. Included before each test file (by the
// folder's precompiled header or by -include).
#pragma once

extern "C" const char* qm_test_path(const char* name);
