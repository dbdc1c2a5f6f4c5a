// Where the shared test programs are, and whether their absence fails a
// test. Depends on nothing but the C++ library and GoogleTest, so the tests
// built apart (optimised, without sanitizers) use it too.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// The shared test programs folder, or "" when it is absent or empty: the
// environment's MORVANE_TESTROMS when set, else the folder configured at
// build time (../shared/testroms beside the project).
std::string TestRomsFolder();
// True when the environment sets variable to 1 or CI=true: what a test
// needs and does not find then fails it instead of skipping it.
bool RequiredByEnvironment(const char* variable);
// True when a missing shared test program must fail the test instead of
// skipping it: MORVANE_REQUIRE_TESTROMS=1 (.ci/run sets it) or CI=true.
bool TestRomsRequired();

}  // namespace testing_support

// Ends the test for a missing shared test program: skipped on a developer's
// clone, failed where the test programs are required.
// The message starts with "shared test program missing: ", which
// scripts/ctest-report.sh counts.
#define MORVANE_TESTROMS_MISSING(message)                                                            \
  do {                                                                                               \
    if (testing_support::TestRomsRequired()) GTEST_FAIL() << "shared test program missing: " << message; \
    GTEST_SKIP() << "shared test program missing: " << message;                                      \
  } while (0)
