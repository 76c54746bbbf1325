// The display selector, the ID field and the grid refresh over the recording plug-in.
#include "images/memory_images.h"
#include "operations/messages.h"
#include "tests/operations/commands_fixture.h"

namespace tessil {
namespace {

using testing_support::Cat;
using testing_support::ChecksumAndId;
using testing_support::CommandsTest;
using testing_support::Log;

// The sixteen calls one accepted ID text makes: each byte, then the checksum.
Log IdWrites(const std::vector<int>& bytes, int kind) {
  Log log;
  const std::string k = std::to_string(kind);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    log.push_back("_SetIDValue(" + std::to_string(i) + "," + std::to_string(bytes[i]) + "," + k +
                  ")");
    log.push_back("_ComputeGeneralChecksum(" + k + ")");
  }
  return log;
}
const std::vector<int> kTyped = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

TEST_F(CommandsTest, AnAcceptedIdIsWrittenByteByByteAndOnceMoreByTheHiddenBox) {
  LoadFile();
  for (const std::string typed : {"0123456789ABCDEF", "0123456789abcdef"}) {
    view.TypeId(typed);
    // IDEdit_tmp's own change event runs the edit a second time.
    EXPECT_EQ(plugin.TakeLog(), Cat({IdWrites(kTyped, 0), IdWrites(kTyped, 0)})) << typed;
    EXPECT_EQ(view.idText, typed);  // lower case stays as typed
    EXPECT_EQ(view.idTmpText, typed);
  }
}

TEST_F(CommandsTest, ARefusedIdBringsTheLastAcceptedTextBack) {
  LoadFile();
  view.TypeId("0123456789ABCDEF");
  plugin.TakeLog();
  for (const std::string typed :
       {"0123456789ABCDE", "0123456789ABCDEg", "0123 56789ABCDEF", "-123456789ABCDEF", ""}) {
    view.TypeId(typed);
    EXPECT_EQ(view.idText, "0123456789ABCDEF") << typed;
    EXPECT_FALSE(view.idModified);
    EXPECT_TRUE(plugin.TakeLog().empty()) << typed;
  }
}

TEST_F(CommandsTest, WithNoEntrySelectedTheIdIsRememberedButNotWritten) {
  view.TypeId("0011223344556677");
  EXPECT_TRUE(plugin.TakeLog().empty());
  EXPECT_EQ(view.idTmpText, "0011223344556677");
  EXPECT_EQ(view.checksumText, "0x0000");
}

TEST_F(CommandsTest, TheProgramsOwnIdChangesWriteNothing) {
  LoadFile();
  plugin.id[1] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3};
  plugin.checksum[1] = 0xBEEF;
  ReadChip();
  EXPECT_EQ(view.idText, "DEADBEEF00010203");
  EXPECT_EQ(view.idTmpText, "DEADBEEF00010203");
  EXPECT_EQ(view.checksumText, "0xBEEF");
}

TEST_F(CommandsTest, SwitchingToAPresentImageShowsItAtTheSamePage) {
  plugin.size = {8192, 8192};
  plugin.image[0] = std::vector<std::uint16_t>(8192, 0x1111);
  plugin.image[1] = std::vector<std::uint16_t>(8192, 0x2222);
  plugin.checksum = {0xF11E, 0xC41F};
  LoadFile();
  ReadChip();
  view.SetScrollPosition(3);
  plugin.TakeLog();

  view.selector = 0;
  commands.DisplayComboChange();
  EXPECT_EQ(plugin.TakeLog(), Cat({ChecksumAndId(0), {"_GetMemorySize(0)"}}));
  EXPECT_EQ(session.images.DisplayedImage, session.images.FileImage.get());
  EXPECT_EQ(view.checksumText, "0xF11E");
  EXPECT_EQ(view.scrollPosition, 3);
  EXPECT_EQ(view.grid[1][0], "0x00180");
  EXPECT_EQ(view.grid[1][1], "1111");

  view.selector = -1;  // typed text that is no entry: the chip image
  commands.DisplayComboChange();
  EXPECT_EQ(session.images.DisplayedImage, session.images.ChipImage.get());
  EXPECT_EQ(view.grid[1][1], "2222");
  EXPECT_EQ(view.checksumText, "0xC41F");
  EXPECT_TRUE(view.timerEnabled[Timer::Polling]);
}

TEST_F(CommandsTest, SwitchingToAnAbsentImageMovesTheSelectorBackAndRedraws) {
  struct Case {
    bool loadFirst;
    int chosen;
    int selectorAfter;
    const char* refresh;
  } cases[] = {{true, 1, 0, "_GetMemorySize(0)"}, {false, 0, 1, "_GetMemorySize(1)"}};
  for (const Case& c : cases) {
    SetUp();
    if (c.loadFirst)
      LoadFile();
    else
      ReadChip();
    view.checksumText = "0x1234";
    const auto* shown = session.images.DisplayedImage;
    view.selector = c.chosen;
    commands.DisplayComboChange();
    EXPECT_EQ(view.selector, c.selectorAfter);
    EXPECT_EQ(session.images.DisplayedImage, shown);
    EXPECT_EQ(plugin.TakeLog(), Log{c.refresh});
    EXPECT_EQ(view.checksumText, "0x1234");
    session.images.Release();
  }
}

// A plug-in's count on every path that hands it an array: Load, Read, the
// after-program copy, Save and the grid, each over a 100-word image. The
// recording plug-in writes or reads as far as its count names, so under
// AddressSanitizer any access past what the program lends fails the test.
TEST_F(CommandsTest, NoCountTakesThePluginPastTheArrays) {
  for (const std::uint32_t n : {0u, 1u, 1u << 20, (1u << 20) + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(n);
    const bool fits = n <= kMaxImageWords;
    auto start = [&] {
      SetUp();
      session.images.Release();
      plugin.size = {100, 100};
      plugin.image[0] = {0x1111, 0x2222, 0x3333};
      LoadFile();
    };

    // Load and Read size a new array by the count, or refuse it and keep the images.
    start();
    plugin.size[0] = n;
    view.openAnswers.push_back("/tmp/second.hex");
    if (fits) {
      commands.SB_loadClick();
    } else {
      EXPECT_THROW(commands.SB_loadClick(), ImageError);
    }
    EXPECT_EQ(session.images.FileImage->size(), fits ? n : 100u);
    plugin.size[1] = n;
    if (fits) {
      commands.SB_downloadClick();
      EXPECT_EQ(session.images.ChipImage->size(), n);
    } else {
      // The panel tells the user the read did not happen, and the device is
      // powered off again.
      plugin.TakeLog();
      EXPECT_THROW(commands.SB_downloadClick(), ImageError);
      EXPECT_FALSE(session.images.ChipImage);
      EXPECT_EQ(view.status[StatusPanel::Activity], text::kAborted);
      EXPECT_EQ(plugin.TakeLog().back(), "_PowerOff");
      EXPECT_TRUE(view.timerEnabled[Timer::Polling]);
    }

    // The after-program copy: sized by the chip image, filled by the file image's count.
    start();
    plugin.size[0] = n;
    commands.SB_uploadClick();
    ASSERT_TRUE(session.images.ChipImage);
    EXPECT_EQ(session.images.ChipImage->size(), 100u);
    EXPECT_EQ((*session.images.ChipImage)[0], n > 0 ? 0x1111 : 0xFFFF);

    // Save: the plug-in reads its own count from the shown 100 words.
    start();
    plugin.size[0] = n;
    view.saveAnswers.push_back("/tmp/out.hex");
    commands.SB_saveClick();
    const auto& saved = plugin.image[0];
    EXPECT_EQ(saved.size(), std::min(n, 1u << 22));
    if (n > 100) {
      EXPECT_EQ(saved[100], 0xFFFF);  // erased past the shown words
    }

    // The grid shows no word the array does not hold.
    start();
    plugin.size[0] = n;
    commands.ScrollBar1Change();
    EXPECT_EQ(view.grid[1][1], n > 0 ? "1111" : "");
    EXPECT_EQ(view.grid[13][0], n > 96 ? "0x000C0" : "");
    EXPECT_EQ(view.grid[14][0], "");
  }
}

TEST_F(CommandsTest, NoPluginBoundTheGridAndTheSelectorStayAsTheyAre) {
  LoadFile();
  ReadChip();
  const auto grid = view.grid;
  commands.LoadPlugin("unloadable");
  plugin.TakeLog();
  view.SetScrollPosition(1);
  view.selector = 0;
  commands.DisplayComboChange();
  view.TypeId("FFFFFFFFFFFFFFFF");
  EXPECT_EQ(view.grid, grid);
  EXPECT_EQ(view.selector, 1);
  EXPECT_EQ(session.images.DisplayedImage, session.images.ChipImage.get());
  EXPECT_TRUE(plugin.TakeLog().empty());
}

}  // namespace
}  // namespace tessil
