// Runs a console tool's main routine in the test, with its standard output
// and standard error caught in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tools_test {

struct TToolRun {
  int Code;
  std::string Out;
  std::string Err;
};

// A stream that collects what is written to it.
class TMemoryStream {
 public:
  TMemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  ~TMemoryStream() {
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  FILE* File() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

template <class Main>
TToolRun RunTool(Main main, const char* program, const std::vector<std::string>& args) {
  std::vector<const char*> argv{program};
  for (const std::string& a : args) argv.push_back(a.c_str());
  TMemoryStream out, err;
  int code = main(static_cast<int>(argv.size()), argv.data(), out.File(), err.File());
  return TToolRun{code, out.Text(), err.Text()};
}

}  // namespace tools_test
