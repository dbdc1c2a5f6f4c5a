// The state manager's slot files without widgets (BrovelStateSlots): slot
// names, information blocks and thumbnails from files built here, short,
// foreign and malformed ones included; and the copier header grid's texts
// (BrovelHeaderGrid).
#include "brovel/shell/state_slots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "brovel/shell/properties_text.h"
#include "platform/host_file.h"
#include "tests/brovel/shell/state_slot_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;
using namespace brovel_slot_files;

TEST(BrovelStateSlots, SlotNamesFollowTheImage) {
  struct TCase {
    const char* Image;
    const char* Folder;
    const char* Slot7;
  } const cases[] = {
      {"/games/Game.sfc", "", "/games/Game.S07"},
      {"/games/Game.sfc", "/states", "/states/Game.S07"},
      {"/games/Game.sfc", "/states/", "/states/Game.S07"},
      {"/games.v2/Game", "", "/games.v2/Game.S07"},  // no extension: the dot is added
      {"/games/Game.part.smc", "", "/games/Game.part.S07"},
      {"", "/states", ""},  // no image: no slot files
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Image);
    EXPECT_EQ(StateSlots_FileName(StateSlots_BaseName(c.Image, c.Folder), 7), c.Slot7);
  }
  EXPECT_EQ(StateSlots_SlotText(0), "S00");
  EXPECT_EQ(StateSlots_SlotText(99), "S99");
}

// Saving a state of one of our demos leaves the checkout clean: the slot
// files beside each file of the demo folders are ignored, the files
// themselves are not.
TEST(BrovelStateSlots, SlotFilesBesideOurDemosAreIgnored) {
  const std::string source = testing_support::SourceFolder();
  testing_support::TempFolders temp;
  const std::string tracked = temp.Path("tracked"), paths = temp.Path("paths"), ignored = temp.Path("ignored");
  if (std::system(("git -C '" + source + "' ls-files demo > '" + tracked + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the source folder is not a git checkout";
  std::string list;
  std::set<std::string> slots;
  for (const std::string& file : testing_support::ReadLines(tracked)) {
    list += file + "\n";
    for (uint32_t slot : {0u, 99u}) {
      const std::string name = StateSlots_FileName(StateSlots_BaseName(file, ""), slot);
      list += name + "\n";
      slots.insert(name);
    }
  }
  ASSERT_FALSE(slots.empty());
  testing_support::WriteFile(paths, list);
  // check-ignore lists the ignored paths (and ends with 1 when there are none).
  (void)std::system(
      ("git -C '" + source + "' check-ignore --no-index --stdin < '" + paths + "' > '" + ignored + "'").c_str());
  const std::vector<std::string> lines = testing_support::ReadLines(ignored);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), slots);
}

TEST(BrovelStateSlots, InformationBlockFromFiles) {
  testing_support::TempFolders temp;
  TStateFileInfo info;
  // A whole block.
  const std::string whole = temp.Path("g.S00");
  testing_support::WriteFile(whole, Cat({Info("Boss fight", "Ann", 1, 2), Chunk("SRST", {})}));
  ASSERT_TRUE(StateSlots_ReadInfo(whole, info));
  EXPECT_EQ(StateSlots_FieldText(info.Description, sizeof(info.Description)), "Boss fight");
  EXPECT_EQ(StateSlots_FieldText(info.Author, sizeof(info.Author)), "Ann");
  EXPECT_EQ(StateSlots_FieldText(info.Product, sizeof(info.Product)), "Super Brovel <Personal Edition>");
  EXPECT_EQ(StateSlots_VersionText(info), "1.02");
  EXPECT_EQ(info.FileDate, 0x5A8F6B2Cu);

  // Fields filled to the end carry no zero: the text stops at the field.
  const std::string full(64, 'D');
  testing_support::WriteFile(whole, Info(full, std::string(40, 'A'), 3, 7));
  ASSERT_TRUE(StateSlots_ReadInfo(whole, info));
  EXPECT_EQ(StateSlots_FieldText(info.Description, sizeof(info.Description)), full);
  EXPECT_EQ(StateSlots_FieldText(info.Author, sizeof(info.Author)), std::string(32, 'A'));
  EXPECT_EQ(StateSlots_VersionText(info), "3.07");

  // A block cut short: what is there, zeros after it.
  Bytes shortFile = Info("Cut short here", "Bea");
  shortFile.resize(8 + 66 + 4);
  testing_support::WriteFile(whole, shortFile);
  ASSERT_TRUE(StateSlots_ReadInfo(whole, info));
  EXPECT_EQ(StateSlots_FieldText(info.Description, sizeof(info.Description)), "Cut ");
  EXPECT_EQ(StateSlots_FieldText(info.Author, sizeof(info.Author)), "");
  EXPECT_EQ(info.FileDate, 0u);

  // Empty slots: missing, foreign, too short for the tag, a folder.
  const struct {
    const char* Name;
    Bytes Contents;
  } empty[] = {
      {"foreign.S01", Cat({Chunk("BPS1", Bytes(166, 'x'))})},
      {"tiny.S02", Bytes{'B', 'P', 'S'}},
  };
  for (const auto& e : empty) {
    testing_support::WriteFile(temp.Path(e.Name), e.Contents);
    EXPECT_FALSE(StateSlots_ReadInfo(temp.Path(e.Name), info)) << e.Name;
  }
  EXPECT_FALSE(StateSlots_ReadInfo(temp.Path("missing.S03"), info));
  Host_CreateFolder(temp.Path("folder.S04"));
  EXPECT_FALSE(StateSlots_ReadInfo(temp.Path("folder.S04"), info));
  EXPECT_FALSE(StateSlots_ReadInfo("", info));
}

// The thumbnail is found by walking the chunk headers; anything but a
// whole 128 x 120 one leaves the picture untouched.
TEST(BrovelStateSlots, ThumbnailByWalkingTheChunks) {
  testing_support::TempFolders temp;
  const Bytes thumb = Thumbnail(128, 120);
  Bytes cut = thumb;
  cut.resize(cut.size() - 1);
  Bytes huge = Chunk("SCPU", Bytes(4));
  Common_PutLE32(huge.data() + 4, 0xFFFFFFF0u);  // leaps past the end
  const struct {
    const char* Name;
    Bytes Contents;
    bool Shown;
  } cases[] = {
      {"first", Cat({Info("a", "b"), thumb, Chunk("SRST", {})}), true},
      {"after other chunks", Cat({Info("a", "b"), Chunk("SCPU", Bytes(46)), Chunk("XTRA", Bytes(3)), thumb}), true},
      {"other size", Cat({Info("a", "b"), Thumbnail(64, 60)}), false},
      {"wider", Cat({Info("a", "b"), Thumbnail(129, 120)}), false},
      {"cut short", Cat({Info("a", "b"), cut}), false},
      {"after a chunk of length 0", Cat({Info("a", "b"), Chunk("SRST", {}), thumb}), false},
      {"after a chunk past the end", Cat({Info("a", "b"), huge, thumb}), false},
      {"no thumbnail", Cat({Info("a", "b"), Chunk("SRST", {})}), false},
      {"header alone", Bytes{'S', 'B', 'M', 'P', 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = temp.Path("t.S00");
    testing_support::WriteFile(file, c.Contents);
    std::vector<uint8_t> out(kThumbBytes, 0xEE);
    EXPECT_EQ(StateSlots_ReadThumbnail(file, out.data()), c.Shown);
    if (c.Shown) {
      EXPECT_EQ(out[0], ThumbByte(0));
      EXPECT_EQ(out[kThumbRowBytes + 5], ThumbByte(kThumbRowBytes + 5));
      EXPECT_EQ(out[kThumbBytes - 1], ThumbByte(kThumbBytes - 1));
    } else {
      EXPECT_EQ(out, std::vector<uint8_t>(kThumbBytes, 0xEE));
    }
  }
  std::vector<uint8_t> out(kThumbBytes);
  EXPECT_FALSE(StateSlots_ReadThumbnail(temp.Path("missing.S00"), out.data()));
}

TEST(BrovelHeaderGrid, HeadsAndCells) {
  EXPECT_EQ(HeaderGrid_ColumnHead(0), "+0");
  EXPECT_EQ(HeaderGrid_ColumnHead(15), "+F");
  EXPECT_EQ(HeaderGrid_RowHead(0), "0000");
  EXPECT_EQ(HeaderGrid_RowHead(1), "0010");
  EXPECT_EQ(HeaderGrid_RowHead(31), "01F0");
  EXPECT_EQ(HeaderGrid_CellText(0xAB, true), "ab");
  EXPECT_EQ(HeaderGrid_CellText(0x05, true), "05");
  EXPECT_EQ(HeaderGrid_CellText('G', false), "G");
  EXPECT_EQ(HeaderGrid_CellText(0, false), std::string(1, '\0'));
}

}  // namespace
