// Fuzzes the symbol-file line tokenizer: walks every line and every token of
// the input (made NUL-terminated) the way the symbol loader does, and checks
// that the parser never points outside its line and always moves on.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/common.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckInLine(const TLineParser& p) {
  Check(p.LineLength >= 0);
  Check(p.TokenPos >= 0 && p.TokenLength >= 0);
  Check(p.TokenPos + p.TokenLength <= p.LineLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(size + 1);
  if (size) std::memcpy(text.data(), data, size);
  text[size] = 0;
  const char* end = text.data() + size;

  TLineParser p;
  Check(LineParser_Init(p, text.data()));
  uint32_t sink = 0;
  TShortStr token;
  bool useChar = false;
  do {
    Check(p.Text >= text.data() && p.Text + p.LineLength <= end);
    CheckInLine(p);
    sink += static_cast<uint32_t>(LineParser_Find(p, '=') + LineParser_Find(p, ']'));
    // Every call consumes at least one character or ends the line, so a
    // line of n characters takes at most n + 1 calls.
    int32_t calls = 0;
    for (;;) {
      Check(++calls <= p.LineLength + 1);
      int32_t before = p.TokenPos + p.TokenLength;
      char c;
      if (useChar) {
        c = LineParser_NextChar(p);
      } else {
        c = LineParser_NextToken(p);
        if (p.TokenLength == 0 && c != 0) c = LineParser_NextChar(p);  // a lone symbol
      }
      useChar = !useChar && (c == ':' || c == '$');
      CheckInLine(p);
      if (p.TokenLength == 0) {
        Check(c == 0 && p.TokenPos == p.LineLength);
        break;
      }
      Check(p.TokenPos + p.TokenLength > before);
      if (LineParser_IsHex(p)) sink += LineParser_HexValue(p);
      LineParser_TokenStr(token, p);
      Check(token.Len == (p.TokenLength > 255 ? 255 : p.TokenLength));
      LineParser_SkipZeros(p);
      CheckInLine(p);
      Check(p.TokenLength >= 1);
    }
  } while (LineParser_NextLine(p));
  (void)sink;
  return 0;
}
