// The copier transfer's source for Super Brovel's machine. The shared
// transfer (shell/transfer.h) sends whatever block list, header and battery
// RAM it is handed; Super Brovel hands it the loaded image's 8 KB blocks in
// the order of the image file (not through the memory map), a Super
// Wildcard header with the block count, the map and the battery-RAM size,
// or a Game Doctor header whose map bytes PCB_GetCopierHeader adjusts for
// the board, and a 32 KB copy of BatteryRAM.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

// The shared transfer's device code (COPIER_SWC, COPIER_GD3) of a
// TransferDevice setting: 0 the Super Wildcard, 1 the Game Doctor.
int32_t BrovelTransfer_DeviceCode(uint8_t transferDevice);

// What the transfer dialog does each time it is shown: BlockList, SplitEnd
// (1 MB Game Doctor files), the header of TransferDevice and
// TransferBattery from the loaded image. BlockCount stays 0 without a
// Super Famicom image (nothing loaded, an NES image); false, with BlockCount
// 0 and the reason in refusal, for an image larger than the copier's 1024
// blocks.
bool BrovelTransfer_Prepare(std::string& refusal);

}  // namespace brovel
