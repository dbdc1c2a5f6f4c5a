// What libraries print on standard error while a device layer starts (the
// sound system's complaints on a machine without a sound card, every time
// the program starts) goes to the log instead of the terminal the program
// was started from.
#pragma once

#include <cstdio>

class TStderrToLog {
 public:
  // Points standard error at a temporary file.
  TStderrToLog();
  // Points it back and logs each line caught, in colour 7.
  ~TStderrToLog();
  TStderrToLog(const TStderrToLog&) = delete;
  TStderrToLog& operator=(const TStderrToLog&) = delete;

 private:
  int saved_ = -1;
  FILE* caught_ = nullptr;
};
