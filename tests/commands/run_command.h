// Runs a program as a user would from a terminal: in a given folder, with
// some environment variables set or removed, standard output and standard
// error caught, and a time limit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace commands_test {

struct TCommandRun {
  int Code = -1;  // the exit code; -1 when killed at the time limit
  std::string Out, Err;
  double Seconds = 0;
};

// env: name and value; an empty value removes the variable.
inline TCommandRun RunCommand(const std::vector<std::string>& argv, const std::string& folder,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              int limitSeconds = 120) {
  char outName[] = "/tmp/morvane-stdout-XXXXXX", errName[] = "/tmp/morvane-stderr-XXXXXX";
  int outFile = mkstemp(outName), errFile = mkstemp(errName);
  const std::string out = outName, err = errName;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (outFile >= 0) close(outFile);
  if (errFile >= 0) close(errFile);
  TCommandRun run;
  if (pid < 0) return run;
  int status = 0;
  bool ended = false;
  for (int waited = 0; waited < limitSeconds * 100 && !ended; waited++) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    run.Code = WEXITSTATUS(status);
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<uint8_t> o = testing_support::ReadFile(out), e = testing_support::ReadFile(err);
  run.Out.assign(o.begin(), o.end());
  run.Err.assign(e.begin(), e.end());
  unlink(outName);
  unlink(errName);
  return run;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The value of the first line that starts with prefix ("" when none).
inline std::string LineAfter(const std::string& text, const std::string& prefix) {
  for (const std::string& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return std::string();
}

}  // namespace commands_test
