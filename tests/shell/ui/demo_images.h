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
    {sysNES, "/demo/nes/morvane-demo.nes"},   {sysSFC, "/demo/sfc/morvane-demo.sfc"},
    {sysDMG, "/demo/gb/morvane-demo.gb"},     {sysSMS, "/demo/sms/morvane-demo.sms"},
    {sysSMD, "/demo/smd/morvane-demo.md"},    {sysC64, "/demo/c64/morvane-demo.crt"},
    {sys286, "/demo/ibmpc/morvane-demo.286"}, {sysSPC, "/demo/spc/morvane-scale.spc"},
};

// The demo of a machine; nullptr when it has none.
inline const char* DemoImageOf(TSystemCode system) {
  for (const TDemoImage& d : kDemoImages)
    if (d.System == system) return d.Path;
  return nullptr;
}

}  // namespace ui_test
