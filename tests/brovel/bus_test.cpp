// The A bus: selection through the handler tables, open bus, ROM access
// times, the composition steps, the SA-1 instance's view and the
// debugger's peek.
#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

// Backing store for the fixture's ROM view; the view masks banks with 7, so it reaches only the
// first eight 32 KB pieces.
uint8_t Rom[0x40000];
// Read handler that adds one unit and returns bank ^ (address >> 8), also leaving it as the
// open-bus value, so the result shows which entry answered: bank $7E at $2000 gives $7E ^ $20 =
// $5E.
uint8_t Marker(uint8_t bank, uint16_t address) {
  LineClock += 1;
  Bus.OpenBusValue = static_cast<uint8_t>(bank ^ (address >> 8));
  return Bus.OpenBusValue;
}
uint32_t LastWrite = 0;
// Packs a write into one word: bank in the top byte, address in the middle 16 bits, value in the
// low byte, so $C1:1234 = $99 records $C1123499.
void RecordBusWrite(uint8_t bank, uint16_t address, uint8_t value) {
  LastWrite = (static_cast<uint32_t>(bank) << 24) | (static_cast<uint32_t>(address) << 8) | value;
}

struct BrovelBus : ::testing::Test {
  void SetUp() override {
    PowerUpMachine();
    for (uint32_t i = 0; i < sizeof(Rom); i++) Rom[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    // A plain LoROM-like view: banks $00-$7D and $80-$FF, $8000-$FFFF, 32 KB a bank.
    Cart_ResetView();
    for (int bank = 0; bank < 256; bank++) {
      // The base is offset by -$8000 because reads add the full address $8000-$FFFF: bank $81 at
      // $8123 gives Rom + $8000 + $0123 = Rom[$8123]. The upper half of the table mirrors the
      // lower half.
      Bus.RomBankBase[bank] = reinterpret_cast<uintptr_t>(Rom) + (bank & 7) * 0x8000 - 0x8000;
      Bus.RomBankBase[256 + bank] = Bus.RomBankBase[bank];
    }
    // IO_Reset runs after the view is installed; the IO-page test shows it claims the register
    // pages whatever the view put there.
    Cart_InstallView();
    IO_Reset();
    LineClock = 0;
  }
  // Reads through the bus; returns the byte and the units it added.
  std::pair<uint8_t, uint16_t> Read(uint8_t bank, uint16_t address) {
    // The difference is taken in 16 bits, so a clock that wraps still gives the units added.
    const uint16_t before = LineClock;
    const uint8_t v = BUS_ReadByte(bank, address);
    return {v, static_cast<uint16_t>(LineClock - before)};
  }
};

TEST_F(BrovelBus, AnUnclaimedAddressReadsTheOpenBusValueForOneUnit) {
  Bus.OpenBusValue = 0x5A;
  Bus.BusMapped = 1;
  EXPECT_EQ(Read(0x00, 0x4000), std::make_pair(uint8_t{0x5A}, uint16_t{1}));
  EXPECT_EQ(Bus.BusMapped, 0);
  BankLoRead[0x40] = Marker;
  // Bank $40 has bit 6 set, so even $4000 goes to BankLoRead[$40] rather than the system page;
  // Marker gives $40 ^ $40 = 0.
  EXPECT_EQ(Read(0x40, 0x4000).first, 0x40 ^ 0x40) << "bank $40 goes to its own entry";
}

TEST_F(BrovelBus, SelectionByBankBitSixAndAddressBitFifteen) {
  BankLoRead[0x7E] = Marker;
  Bus.SysPageRead[0x20] = Marker;
  BankHiRead[0x7E] = Marker;
  // Bit 15 of the address selects BankHiRead; otherwise bit 6 of the bank selects BankLoRead;
  // otherwise SysPageRead by the page number.
  EXPECT_EQ(Read(0x7E, 0x2000).first, 0x7E ^ 0x20);
  EXPECT_EQ(Read(0x00, 0x2000).first, 0x00 ^ 0x20);
  EXPECT_EQ(Read(0x80, 0x2000).first, 0x80 ^ 0x20) << "bank $80 has bit 6 clear: the system page";
  EXPECT_EQ(Read(0x7E, 0x9000).first, 0x7E ^ 0x90);
  BankLoWrite[0xC1] = RecordBusWrite;
  BUS_WriteByte(0xC1, 0x1234, 0x99);
  EXPECT_EQ(LastWrite, 0xC1123499u);
}

TEST_F(BrovelBus, AWriteToROMStillBecomesTheOpenBusValue) {
  BUS_WriteByte(0x00, 0x8000, 0xA7);
  EXPECT_EQ(Bus.OpenBusValue, 0xA7);
  EXPECT_EQ(Read(0x00, 0x4000).first, 0xA7);
}

TEST_F(BrovelBus, ROMReadsCostTheirBanksAccessTimeByMEMSEL) {
  EXPECT_EQ(Read(0x00, 0x8123), std::make_pair(Rom[0x0123], uint16_t{1}));
  EXPECT_EQ(Read(0x81, 0x8123), std::make_pair(Rom[0x8123], uint16_t{1}));
  EXPECT_EQ(Bus.OpenBusValue, Rom[0x8123]);
  // With $420D = 1, bank $80 reads add no units while banks $00-$7F still add one; writing 0
  // restores the one-unit cost.
  BUS_WriteByte(0x00, 0x420D, 0x01);
  EXPECT_EQ(Read(0x80, 0x8000).second, 0);
  EXPECT_EQ(Read(0x00, 0x8000).second, 1);
  EXPECT_EQ(Read(0x7F, 0x8000).second, 1);
  BUS_WriteByte(0x00, 0x420D, 0x00);
  EXPECT_EQ(Read(0x80, 0x8000).second, 1);
}

TEST_F(BrovelBus, TheHighROMHandlerUsesTheUpperHalfOfRomBankBase) {
  Bus.RomBankBase[0xC0] = reinterpret_cast<uintptr_t>(Rom);
  Bus.RomBankBase[256 + 0xC0] = reinterpret_cast<uintptr_t>(Rom) + 0x10000;
  BankHiRead[0xC0] = Cart_ReadROMHi;
  EXPECT_EQ(Read(0xC0, 0x0005).first, Rom[0x0005]) << "low half: Cart_ReadROM, entry $C0";
  // Above $8000 bank $C0 uses entry 256 + $C0, based at Rom + $10000, so $8005 reads Rom[$18005].
  EXPECT_EQ(Read(0xC0, 0x8005).first, Rom[0x18005]);
}

// A slow-ROM LDA absolute: opcode, two operand bytes and the datum in ROM.
TEST_F(BrovelBus, InstructionCostsAddTheAccessTimesOfEveryByte) {
  Rom[0x0000] = 0xAD;  // $00:8000 LDA $8010
  Rom[0x0001] = 0x10;
  Rom[0x0002] = 0x80;
  TCPURegs r{};
  r.PC = 0x8000;
  r.S = 0x1FF;
  r.P = 0x34;
  CPU_SetRegisters(r);
  LineClock = 0;
  CPU_Step(SCPU);
  // Twelve units of instruction constant plus one unit for each of the four slow-ROM reads; in
  // fast bank $80 only the 12 remain.
  EXPECT_EQ(LineClock, 12 + 4);
  EXPECT_EQ(SCPU.A & 0xFF, Rom[0x0010]);

  // Fast ROM in bank $80.
  BUS_WriteByte(0x00, 0x420D, 0x01);
  // With PB and DB at $80 every byte comes from fast ROM; bank $80 & 7 = 0 maps to the same piece,
  // so the same bytes are read.
  r.PB = 0x80;
  r.DB = 0x80;
  CPU_SetRegisters(r);
  LineClock = 0;
  CPU_Step(SCPU);
  EXPECT_EQ(LineClock, 12);
}

TEST_F(BrovelBus, AStoreToARegisterMakesTheStoredByteTheOpenBusValue) {
  BUS_WriteByte(0x00, 0x4202, 0x3C);  // WRMPYA, a register without a read value
  EXPECT_EQ(IO.WRMPYA, 0x3C);
  EXPECT_EQ(Read(0x00, 0x4202).first, 0x3C);
}

TEST_F(BrovelBus, TheIOPagesAnswerAfterIOResetWhateverTheBoardPutThere) {
  Bus.CartPageRead[0x42] = Marker;
  Bus.CartPageWrite[0x42] = RecordBusWrite;
  // Installing the view copies CartPage entries into the live page table, so page $42 first
  // answers with Marker.
  Cart_InstallView();
  EXPECT_EQ(Read(0x00, 0x4213).first, 0x00 ^ 0x42);
  IO_Reset();
  EXPECT_EQ(Read(0x00, 0x4213).first, 0xFF) << "RDIO after reset";
  EXPECT_EQ(Read(0x80, 0x4213).first, 0xFF) << "banks $80-$BF too";
}

TEST_F(BrovelBus, CompositionResetsTheCartridgeViewAndForwardsChipWindowsByBank) {
  // Chip windows are indexed by bank >> 4: $31 uses window 3, $21 uses window 2, which is left as
  // open bus, and $B5 uses window $B.
  Bus.ChipWindowRead[0x3] = Marker;
  Bus.ChipWindowWrite[0xB] = RecordBusWrite;
  Bus.BBusRead[0x90] = Marker;
  Cart_InstallView();
  EXPECT_EQ(Read(0x31, 0x6000).first, 0x31 ^ 0x60) << "banks $30-$3F: window 3";
  Bus.OpenBusValue = 0x11;
  EXPECT_EQ(Read(0x21, 0x7000).first, 0x11) << "window 2 is open bus";
  BUS_WriteByte(0xB5, 0x7FFF, 0x42);
  EXPECT_EQ(LastWrite, 0xB57FFF42u);

  Cart_ResetView();
  EXPECT_EQ(Bus.ChipWindowRead[0x3], OpenBusRead);
  EXPECT_EQ(Bus.BBusRead[0x90], OpenBusRead) << "$2184-$21FF are emptied with the view";
  EXPECT_EQ(Bus.CartBankRead[0x1FF], Cart_ReadROM);
  EXPECT_EQ(Bus.CartPageRead[0x5F], OpenBusRead);
  EXPECT_EQ(Bus.CartPageRead[0x60], Cart_ChipWindowRead);
}

TEST_F(BrovelBus, PageTwentyOneReachesTheBBusEntryOfTheLowByte) {
  Bus.SysPageRead[0x21] = BusB_Read;
  Bus.SysPageWrite[0x21] = BusB_Write;
  Bus.BBusRead[0x37] = Marker;
  Bus.BBusWrite[0x80] = RecordBusWrite;
  // Page $21 forwards to the B-bus entry of the address's low byte, so $2137 reaches
  // BBusRead[$37], and Marker still sees bank $80.
  EXPECT_EQ(Read(0x80, 0x2137), std::make_pair(static_cast<uint8_t>(0x80 ^ 0x21), uint16_t{1}));
  BUS_WriteByte(0x00, 0x2180, 0x66);
  EXPECT_EQ(LastWrite, 0x00218066u);
}

// The SA-1 instance reads the cartridge view directly: entries 0-255 of
// CartBankRead for $8000-$FFFF and banks with bit 6 set, CartPageRead
// otherwise; its writes leave OpenBusValue alone.
TEST_F(BrovelBus, TheSA1ViewSelectsTheCartridgeTables) {
  Bus.CartBankRead[0x00] = Marker;
  Bus.CartBankRead[0x40] = Marker;
  Bus.CartPageRead[0x22] = Marker;
  Bus.CartPageWrite[0x22] = RecordBusWrite;
  // Bank $00 at $8000 uses CartBankRead[0]; bank $40 uses entry $40 even below $8000; bank $00 at
  // $2200 uses CartPageRead[$22].
  EXPECT_EQ(SA1_ReadByte(0x00, 0x8000), 0x00 ^ 0x80);
  EXPECT_EQ(SA1_ReadByte(0x40, 0x1234), 0x40 ^ 0x12);
  EXPECT_EQ(SA1_ReadByte(0x00, 0x2200), 0x00 ^ 0x22);
  Bus.OpenBusValue = 0x10;
  SA1_WriteByte(0x00, 0x2201, 0x77);
  EXPECT_EQ(LastWrite, 0x00220177u);
  EXPECT_EQ(Bus.OpenBusValue, 0x10);
}

TEST_F(BrovelBus, AnSA1InstructionCostsItsConstantAloneWhereItsHandlersAddNoTime) {
  // Static, so that the capture-less lambda can read it and still convert to a plain handler
  // pointer.
  static uint8_t view[0x10000];
  view[0x8000] = 0xAD;  // LDA $9000
  view[0x8001] = 0x00;
  view[0x8002] = 0x90;
  auto viewRead = [](uint8_t, uint16_t a) -> uint8_t { return view[a]; };
  for (int i = 0; i < 256; i++) Bus.CartBankRead[i] = viewRead;
  TCPURegs r{};
  r.PC = 0x8000;
  r.S = 0x1FF;
  r.P = 0x34;
  SA1CPU_SetRegisters(r);
  Sa1Clock = 0;
  LineClock = 0;
  CPU_Step(SA1CPU);
  // viewRead adds no units, so the SA-1 clock grows only by its constant, and the S-CPU's
  // LineClock stays at zero.
  EXPECT_EQ(Sa1Clock, 4);
  EXPECT_EQ(LineClock, 0);
}

// The peek answers what the read would, through the page's peek routine,
// and leaves the bus cells and the clock as they were.
TEST_F(BrovelBus, ThePeekLeavesTheBusAsItWas) {
  IO.RDNMI = 0x82;
  Bus.OpenBusValue = 0x70;
  Bus.BusMapped = 1;
  LineClock = 123;
  EXPECT_EQ(BUS_PeekByte(0x00, 0x4210), 0xF2);
  EXPECT_EQ(BUS_PeekByte(0x00, 0x4000), 0x70) << "open bus";
  EXPECT_EQ(BUS_PeekByte(0x00, 0x8123), Rom[0x0123]);
  // The peek leaves RDNMI at $82; the real read below clears bit 7, leaving $02.
  EXPECT_EQ(IO.RDNMI, 0x82);
  EXPECT_EQ(Bus.OpenBusValue, 0x70);
  EXPECT_EQ(Bus.BusMapped, 1);
  EXPECT_EQ(LineClock, 123);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x4210), 0xF2);
  EXPECT_EQ(IO.RDNMI, 0x02) << "the real read clears the flag";
}

}  // namespace
}  // namespace brovel_test
