#include "tests/support/testroms.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

std::string TestRomsFolder() {
  const char* env = std::getenv("MORVANE_TESTROMS");
  std::string dir = env && *env ? env : MORVANE_TESTROMS;
  // A folder without anything in it holds no test programs either.
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec) && !std::filesystem::is_empty(dir, ec) && !ec) return dir;
  return std::string();
}

bool TestRomsRequired() {
  const char* env = std::getenv("MORVANE_REQUIRE_TESTROMS");
  const char* ci = std::getenv("CI");
  return (env && std::string(env) == "1") || (ci && std::string(ci) == "true");
}

}  // namespace testing_support
