#include "tests/support/testroms.h"

#include <sys/stat.h>

#include <cstdlib>

namespace testing_support {

std::string TestRomsFolder() {
  const char* env = std::getenv("MORVANE_TESTROMS");
  std::string dir = env && *env ? env : MORVANE_TESTROMS;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  return std::string();
}

bool TestRomsRequired() {
  const char* env = std::getenv("MORVANE_REQUIRE_TESTROMS");
  const char* ci = std::getenv("CI");
  return (env && std::string(env) == "1") || (ci && std::string(ci) == "true");
}

}  // namespace testing_support
