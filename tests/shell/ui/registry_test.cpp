// The stored choices ("morvane.ini") are read and written by our own code
// through the file layer, in the form the desktop toolkit's settings files
// have: what one writes, the other reads back unchanged, for the values
// whose escaping is not plain (quotes, separators, blanks, "@", non-ASCII
// text, control characters, every byte value of a key map).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <string>
#include <vector>

#include "shell/registry.h"
#include "tests/support/test_support.h"

namespace {

struct TValue {
  const char* name;
  std::string text;
};

std::vector<TValue> Texts() {
  return {{"Plain", "/home/user/games/one.nes"},
          {"Separators", "/a,b/c;d=e.sfc"},
          {"Blanks", " leading and trailing "},
          {"At", "@ByteArray(not binary)"},
          {"Quotes", "say \"hi\" \\ back"},
          {"Accents", "/jeux/\xC3\xA9t\xC3\xA9 \xE2\x98\x85.gb"},
          {"Controls", std::string("tab\there\nnew line\x01" "1", 19)},
          {"Empty", ""}};
}

std::vector<uint8_t> EveryByte() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 256; i++) bytes.push_back(static_cast<uint8_t>(i));
  for (int i = 0; i < 16; i++) bytes.push_back(static_cast<uint8_t>(i ? '0' + i % 10 : 0));
  return bytes;
}

TEST(Registry, WhatWeWriteTheToolkitReads) {
  testing_support::TempFolders temp;
  const std::string path = temp.Path("morvane.ini");
  TRegistry reg;
  for (const TValue& v : Texts()) Registry_WriteString(reg, v.name, v.text);
  const std::vector<uint8_t> bytes = EveryByte();
  Registry_WriteBinary(reg, "Joy1", bytes.data(), bytes.size());
  Registry_WriteInteger(reg, "Format", -2);
  Registry_WriteBool(reg, "Silence", true);
  ASSERT_TRUE(Registry_Save(path, reg));

  QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
  for (const TValue& v : Texts())
    EXPECT_EQ(qt.value(v.name).toString().toStdString(), v.text) << v.name;
  QByteArray joy = qt.value("Joy1").toByteArray();
  EXPECT_EQ(std::vector<uint8_t>(joy.begin(), joy.end()), bytes);
  EXPECT_EQ(qt.value("Format").toInt(), -2);
  EXPECT_TRUE(qt.value("Silence").toBool());
}

TEST(Registry, WhatTheToolkitWritesWeReadAndKeep) {
  testing_support::TempFolders temp;
  const std::string path = temp.Path("morvane.ini");
  const std::vector<uint8_t> bytes = EveryByte();
  {
    QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
    for (const TValue& v : Texts()) qt.setValue(v.name, QString::fromStdString(v.text));
    qt.setValue("Joy1", QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())));
    qt.setValue("Other/Nested", 5);  // a group of someone else's
  }
  TRegistry reg;
  ASSERT_TRUE(Registry_Load(path, reg));
  for (const TValue& v : Texts()) {
    std::string text;
    ASSERT_TRUE(Registry_ReadString(reg, v.name, text)) << v.name;
    EXPECT_EQ(text, v.text) << v.name;
  }
  std::vector<uint8_t> joy;
  ASSERT_TRUE(Registry_ReadBinary(reg, "Joy1", joy));
  EXPECT_EQ(joy, bytes);
  std::string none;
  EXPECT_FALSE(Registry_ReadString(reg, "Missing", none));

  // Written back with one value changed: the others, ours or not, stay.
  Registry_WriteInteger(reg, "Format", 1);
  Registry_Remove(reg, "Plain");
  ASSERT_TRUE(Registry_Save(path, reg));
  QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
  EXPECT_EQ(qt.value("Other/Nested").toInt(), 5);
  EXPECT_EQ(qt.value("Format").toInt(), 1);
  EXPECT_FALSE(qt.contains("Plain"));
  EXPECT_EQ(qt.value("Separators").toString().toStdString(), "/a,b/c;d=e.sfc");
}

}  // namespace
