/*
 * Finds the shared test programs folder, from the environment or the build-time default, and tells
 * from environment variables whether a missing program fails a test or skips it.
 */
#include "tests/support/testroms.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

std::string TestRomsFolder() {
  const char* env = std::getenv("MORVANE_TESTROMS");
  std::string dir = env && *env ? env : MORVANE_TESTROMS;
  // A folder without anything in it holds no test programs either.
  std::error_code ec;
  // ec is tested last so that an error from either query also rejects the folder.
  if (std::filesystem::is_directory(dir, ec) && !std::filesystem::is_empty(dir, ec) && !ec) return dir;
  return std::string();
}

bool RequiredByEnvironment(const char* variable) {
  const char* env = std::getenv(variable);
  const char* ci = std::getenv("CI");
  return (env && std::string(env) == "1") || (ci && std::string(ci) == "true");
}

bool TestRomsRequired() { return RequiredByEnvironment("MORVANE_REQUIRE_TESTROMS"); }

}  // namespace testing_support
