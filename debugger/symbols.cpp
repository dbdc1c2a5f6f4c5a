/*
 * Keeps named addresses in a fixed table whose names sit length-prefixed in one byte pool, and
 * reads symbol files into it and into the breakpoint table. Sym_Commit marks how full the table
 * and pool are. Sym_Rollback returns to that mark and deactivates the rest, so Sym_Activate must
 * run before Sym_Find sees any entry again. The reader walks the text line by line and passes each
 * line to the handler of the current section. New labels get the condition key and mask in force,
 * which ifdef/endif and .mask change. Problems are logged with their line number, at most one
 * error per line.
 */
#include "debugger/symbols.h"

#include <cstdio>
#include <cstring>

#include "debugger/breakpoints.h"
#include "frame/log.h"
#include "platform/host.h"

TSymbolEntry SymbolTable[kSymbolCount];
uint8_t SymbolNamePool[kSymbolPoolSize];
int32_t SymCount = 0;
uint32_t SymPoolPos = 0;
int32_t SymCommittedCount = 0;
uint32_t SymCommittedPoolPos = 0;

// The condition key and mask given to new labels. Sym_LoadText resets both for each file.
uint32_t SymCondition = 0;
uint32_t SymMask = 0xFFFFFF;
uint8_t IfdefStack[256];
uint8_t IfdefStackIndex = 0;

void Sym_Clear() {
  SymCount = 0;
  SymCommittedCount = 0;
  SymPoolPos = 0;
  SymCommittedPoolPos = 0;
}

void Sym_Commit() {
  SymCommittedCount = SymCount;
  SymCommittedPoolPos = SymPoolPos;
}

void Sym_Rollback() {
  SymCount = SymCommittedCount;
  // Every kept entry loses its active bit, unconditional ones included, so nothing is found until
  // Sym_Activate runs again.
  for (int32_t i = 0; i < SymCount; i++) SymbolTable[i].Flags &= ~kSymbolActive;
  SymPoolPos = SymCommittedPoolPos;
}

void Sym_Add(uint32_t address, uint32_t mask, uint32_t flags, const TShortStr& name) {
  // A name takes its length byte plus its characters, so "Reset" uses 6 bytes of the pool. An
  // entry that does not fit is dropped without a message.
  const uint32_t need = static_cast<uint32_t>(name.Len) + 1;
  if (SymCount >= kSymbolCount || SymPoolPos + need > kSymbolPoolSize) return;
  uint8_t* dest = SymbolNamePool + SymPoolPos;
  dest[0] = name.Len;
  std::memcpy(dest + 1, name.Chars, name.Len);
  SymbolTable[SymCount] = TSymbolEntry{address, mask, flags, dest};
  SymPoolPos += need;
  SymCount++;
}

const uint8_t* Sym_Find(uint32_t address) {
  const uint8_t* found = nullptr;
  // The whole table is scanned and the last match wins, so a later entry for the same address
  // hides an earlier one. The mask is applied to the looked-up address only: with mask $FFFF,
  // entry $8000 also names $018000.
  for (int32_t i = 0; i < SymCount; i++) {
    const TSymbolEntry& e = SymbolTable[i];
    if ((e.Flags & kSymbolActive) && (address & e.Mask) == e.Address) found = e.Name;
  }
  return found;
}

void Sym_Activate(uint32_t key) {
  // Only entries whose flags equal the key exactly change. An active entry has bit 7 set and no
  // longer equals the key, so a repeated call never adds the bit twice.
  for (int32_t i = 0; i < SymCount; i++)
    if (SymbolTable[i].Flags == key) SymbolTable[i].Flags += kSymbolActive;
}

// The stack grows downward from index 0, and the uint8_t index wraps. The first push writes slot 0
// and leaves the index at 255, and Stack_Pop increments before reading, so it gets that slot back.
void Stack_Push(uint8_t value) { IfdefStack[IfdefStackIndex--] = value; }

uint8_t Stack_Pop() { return IfdefStack[++IfdefStackIndex]; }

// ---- the reader ----

namespace {

enum TSection { secNone, secLabels, secBreakpoints };

// The first problem found on a line: its message (after the line number)
// and whether it is only a warning.
struct TLineResult {
  TShortStr Message;
  bool Failed = false;
};

// Only the first problem on a line is kept; later calls leave the message as it is.
void Fail(TLineResult& r, const char* text) {
  if (r.Failed) return;
  r.Failed = true;
  r.Message = TShortStr(text);
}

void FailFound(TLineResult& r, const char* before, const TShortStr& found) {
  if (r.Failed) return;
  r.Failed = true;
  r.Message = TShortStr(before);
  Common_PStrAppend(r.Message, found);
  Common_PStrAppend(r.Message, "' found");
}

// Case is ignored, so "IFDEF" and "ifdef" both match.
bool TokenIs(const TLineParser& p, const char* lowerWord) {
  TShortStr token, lower;
  LineParser_TokenStr(token, p);
  Common_PStrLower(token, lower);
  return lower == lowerWord;
}

// The current token as an address: up to 6 hex digits, or BANK:OFFSET.
bool ParseAddress(TLineParser& p, uint32_t& out, TLineResult& r) {
  // Leading zeros are skipped before the length check, so "00123456" counts as six digits and is
  // allowed.
  LineParser_SkipZeros(p);
  if (p.TokenLength > 6) {
    Fail(r, "): Expression violates subrange bounds");
    return false;
  }
  uint32_t value = LineParser_HexValue(p);
  const int32_t after = p.TokenPos + p.TokenLength;
  // A colon right after the digits makes a BANK:OFFSET address: "7E:2000" gives $7E2000. The bank
  // must be at most $FF and the offset at most 4 digits.
  if (after < p.LineLength && p.Text[after] == ':') {
    LineParser_NextChar(p);  // the colon
    const char c = LineParser_NextToken(p);
    if (!LineParser_IsHex(p)) {
      TShortStr found;
      // The message quotes what stands where the offset should be: the token, else the single
      // character, else nothing at the line's end.
      if (p.TokenLength > 0) {
        LineParser_TokenStr(found, p);
      } else if (c != 0) {
        Common_PStrAppendChar(found, c);
        LineParser_NextChar(p);
      }
      FailFound(r, "): Ordinal expression expected but '", found);
      return false;
    }
    LineParser_SkipZeros(p);
    if (p.TokenLength > 4 || value > 0xFF) {
      Fail(r, "): Expression violates subrange bounds");
      return false;
    }
    value = (value << 16) | LineParser_HexValue(p);
  }
  out = value;
  return true;
}

void LabelLine(TLineParser& p, TLineResult& r) {
  if (LineParser_IsHex(p)) {
    uint32_t address;
    if (!ParseAddress(p, address, r)) return;
    LineParser_NextToken(p);
    if (p.TokenLength == 0) {
      Fail(r, "): Missing or invalid identifier");
      return;
    }
    TShortStr name;
    LineParser_TokenStr(name, p);  // at most 255 characters
    // The label takes the mask and condition key in force now, not those at lookup.
    Sym_Add(address, SymMask, SymCondition, name);
    return;
  }
  if (TokenIs(p, "ifdef")) {
    LineParser_NextToken(p);
    if (p.TokenLength == 0) {
      Fail(r, "): Missing or invalid conditional symbol");
      return;
    }
    // The enclosing key is saved. A nested ifdef replaces it rather than combining with it, and
    // endif restores it.
    Stack_Push(static_cast<uint8_t>(SymCondition));
    // 127 stays when the word is none of the four keys, and the line is reported.
    SymCondition = 127;
    static const char* const kKeys[] = {"nes", "gb", "snes", "c64"};
    for (uint32_t i = 0; i < 4; i++)
      if (TokenIs(p, kKeys[i])) SymCondition = i + 1;
    if (SymCondition == 127) Fail(r, "): Missing or invalid conditional symbol");
    return;
  }
  if (TokenIs(p, "endif")) {
    SymCondition = Stack_Pop();
    return;
  }
  Fail(r, "): Invalid command or directive");
}

void BreakpointLine(TLineParser& p, TLineResult& r) {
  if (!LineParser_IsHex(p)) {
    Fail(r, "): Invalid command or directive");
    return;
  }
  uint32_t address;
  if (ParseAddress(p, address, r)) Brk_Add(address, 0, 0);  // a full table drops it
}

void Directive(TLineParser& p, TLineResult& r) {
  LineParser_NextChar(p);  // the dot
  LineParser_NextToken(p);
  // "mask" is the only directive word accepted.
  if (p.TokenLength == 0 || !TokenIs(p, "mask")) {
    Fail(r, "): Invalid command or directive");
    return;
  }
  LineParser_NextToken(p);
  if (!LineParser_IsHex(p)) return;  // a missing or odd argument is ignored
  uint32_t mask;
  // The mask is read like an address, so BANK:OFFSET form works too.
  if (ParseAddress(p, mask, r)) SymMask = mask;
}

void SectionHeader(TLineParser& p, TLineResult& r, TSection& section) {
  LineParser_NextChar(p);  // the bracket
  TShortStr name;
  char c;
  for (;;) {
    // Words inside the brackets are joined with single spaces. The first character that is not a
    // word ends the loop and must be ']'.
    c = LineParser_NextToken(p);
    if (p.TokenLength == 0) break;
    TShortStr word;
    LineParser_TokenStr(word, p);
    if (name.Len) Common_PStrAppendChar(name, ' ');
    Common_PStrAppend(name, word);
  }
  if (c != ']') {
    TShortStr found;
    if (c != 0) {
      Common_PStrAppendChar(found, c);
      LineParser_NextChar(p);
    }
    FailFound(r, "): ']' expected but '", found);
    return;
  }
  LineParser_NextChar(p);
  TShortStr lower;
  Common_PStrLower(name, lower);
  // Case is ignored. An unknown name selects no section, so the lines that follow reach neither
  // the label nor the breakpoint handler.
  section = lower == "labels" ? secLabels : lower == "breakpoints" ? secBreakpoints : secNone;
}

void Report(const char* kind, int32_t lineNumber, const TShortStr& message) {
  TShortStr line(kind);
  // Gives lines such as "[Error] symbol(12): Invalid command or directive".
  Common_PStrAppendDecimal(line, lineNumber);
  Common_PStrAppend(line, message);
  Log_Line(line);
}

}  // namespace

void Sym_LoadText(const char* data, size_t size, const std::string& displayName) {
  // The text is copied into a buffer one byte longer than the most that is
  // read and always ends in a NUL, so the tokenizer stops inside it.
  static char text[kSymbolFileMax + 1];
  // Longer text is cut to kSymbolFileMax bytes, and the size logged below is the cut one.
  if (size > kSymbolFileMax) size = kSymbolFileMax;
  std::memcpy(text, data, size);
  text[size] = 0;

  SymCondition = 0;
  SymMask = 0xFFFFFF;
  IfdefStackIndex = 0;  // each file starts with an empty ifdef stack
  TSection section = secNone;

  TShortStr header("loading \"");
  Common_PStrAppend(header, Common_FileNameOnly(displayName));
  Common_PStrAppend(header, "\", ");
  Common_PStrAppendDecimal(header, static_cast<int64_t>(size));
  Log_Line(header);

  TLineParser p;
  LineParser_Init(p, text);
  int32_t lineNumber = 0;
  do {
    lineNumber++;
    // Everything from ';' onward is dropped by shortening the line.
    const int32_t comment = LineParser_Find(p, ';');
    if (comment >= 0) p.LineLength = comment;
    const char c = LineParser_NextToken(p);
    // Blank and comment-only lines are skipped but still counted, so reported numbers match the
    // file's lines.
    if (p.TokenLength == 0 && c == 0) continue;
    TLineResult r;
    // A line starting with a word goes to the current section's handler. '.' and '[' start a
    // directive or a header in any section.
    if (p.TokenLength > 0) {
      if (section == secLabels)
        LabelLine(p, r);
      else if (section == secBreakpoints)
        BreakpointLine(p, r);
    } else if (c == '.') {
      Directive(p, r);
    } else if (c == '[') {
      SectionHeader(p, r, section);
    }
    // A failed line gets only its error, never the extra-characters warning.
    if (r.Failed) {
      Report("[Error] symbol(", lineNumber, r.Message);
      continue;
    }
    // Any byte above space after the last token read counts as text that the handler did not use.
    for (int32_t i = p.TokenPos + p.TokenLength; i < p.LineLength; i++) {
      if (static_cast<uint8_t>(p.Text[i]) > 32) {
        Report("[Warning] symbol(", lineNumber, TShortStr("): Extra characters on line"));
        break;
      }
    }
  } while (LineParser_NextLine(p));
}

void Sym_LoadFile(const std::string& fileName) {
  static char buffer[kSymbolFileMax];
  size_t got = 0;
  // The buffer holds kSymbolFileMax bytes, the most that Sym_LoadText uses.
  switch (Host_ReadFile(fileName, buffer, kSymbolFileMax, got)) {
    case HOST_READ_MISSING:
      return;
    case HOST_READ_FAILED:
      // A pipe or a folder of that name is refused at once, never waited on.
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read symbol file", fileName);
      return;
    case HOST_READ_OK:
      break;
  }
  Sym_LoadText(buffer, got, fileName);
}
