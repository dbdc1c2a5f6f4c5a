// Our demo of each machine that has one, for the window tests that go
// through every machine. The IBM PC's runs on our test BIOS, which the test
// installs first (tests/systems/ibmpc/ibm_fixture.h).
#pragma once

#include "frame/image.h"

namespace ui_test {

struct TDemoImage {
  TSystemCode System;
  const char* Path;  // below the source folder
};

inline constexpr TDemoImage kDemoImages[] = {
    {sysNES, "/demo/nes/nes-demo.nes"},   {sysSFC, "/demo/sfc/sfc-demo.sfc"},
    {sysDMG, "/demo/gb/gb-demo.gb"},     {sysSMS, "/demo/sms/sms-demo.sms"},
    {sysSMD, "/demo/smd/smd-demo.md"},    {sysC64, "/demo/c64/c64-demo.crt"},
    {sys286, "/demo/ibmpc/ibmpc-demo.286"}, {sysSPC, "/demo/spc/morvane-scale.spc"},
};

// The demo of a machine; nullptr when it has none.
inline const char* DemoImageOf(TSystemCode system) {
  for (const TDemoImage& d : kDemoImages)
    if (d.System == system) return d.Path;
  return nullptr;
}

}  // namespace ui_test
