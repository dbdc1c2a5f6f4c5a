// A small JSON reader for the single-step vector files of every processor: objects, arrays,
// integers and strings (no escapes beyond \" and \\), enough for their
// fixed layout.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jsonlite {

// One node of any kind. Only the member that matches kind is filled: number, text, items for
// arrays, fields for objects.
struct Value {
  enum Kind { Null, Number, String, Array, Object } kind = Null;
  int64_t number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> fields;

  // A missing key, or a lookup on a value that is not an object, returns a shared Null. Chains
  // such as c["initial"]["ram"] therefore yield an empty value of size 0 rather than failing.
  const Value& operator[](const std::string& key) const {
    static const Value none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
  }
  // The index must be below size(); items is indexed directly.
  const Value& operator[](size_t i) const { return items[i]; }
  // Counts array items only, so objects, strings and numbers report 0.
  size_t size() const { return items.size(); }
};

class Parser {
 public:
  // Keeps a reference to s, so the string must outlive the parser.
  explicit Parser(const std::string& s) : s_(s) {}

  // Succeeds only when a single value spans the whole text apart from surrounding whitespace;
  // anything left after it is a failure.
  bool Parse(Value& out) {
    pos_ = 0;
    if (!ParseValue(out)) return false;
    SkipSpace();
    return pos_ == s_.size();
  }

 private:
  void SkipSpace() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) pos_++;
  }
  // A backslash takes the next character literally, which handles \" and \\. Any other escape,
  // such as \n, becomes the bare letter. A missing closing quote fails.
  bool ParseString(std::string& out) {
    if (s_[pos_] != '"') return false;
    pos_++;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) pos_++;
      out.push_back(s_[pos_++]);
    }
    if (pos_ >= s_.size()) return false;
    pos_++;
    return true;
  }
  bool ParseValue(Value& out) {
    SkipSpace();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') {
      out.kind = Value::Object;
      pos_++;
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == '}') {
        pos_++;
        return true;
      }
      for (;;) {
        SkipSpace();
        std::string key;
        if (pos_ >= s_.size() || !ParseString(key)) return false;
        SkipSpace();
        if (pos_ >= s_.size() || s_[pos_] != ':') return false;
        pos_++;
        // The value is parsed straight into the map entry; a repeated key parses into the same
        // entry.
        if (!ParseValue(out.fields[key])) return false;
        SkipSpace();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == ',') {
          pos_++;
          continue;
        }
        if (s_[pos_] == '}') {
          pos_++;
          return true;
        }
        return false;
      }
    }
    if (c == '[') {
      out.kind = Value::Array;
      pos_++;
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == ']') {
        pos_++;
        return true;
      }
      for (;;) {
        // The element is appended first and filled in place. On failure the partial element stays,
        // but Parse then returns false anyway.
        out.items.emplace_back();
        if (!ParseValue(out.items.back())) return false;
        SkipSpace();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == ',') {
          pos_++;
          continue;
        }
        if (s_[pos_] == ']') {
          pos_++;
          return true;
        }
        return false;
      }
    }
    if (c == '"') {
      out.kind = Value::String;
      return ParseString(out.text);
    }
    // Integers only: digits after an optional minus. "12.5" stops at '.', which the caller then
    // rejects as a separator, and a lone "-" reads as 0.
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      out.kind = Value::Number;
      bool negative = c == '-';
      if (negative) pos_++;
      int64_t v = 0;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
        v = v * 10 + (s_[pos_++] - '0');
      }
      out.number = negative ? -v : v;
      return true;
    }
    // Only null is a bare word; true and false fail to parse.
    if (s_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
      out.kind = Value::Null;
      return true;
    }
    return false;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace jsonlite
