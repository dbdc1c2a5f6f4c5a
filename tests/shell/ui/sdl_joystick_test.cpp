#include "shell/ui/sdl_joystick.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "shell/input.h"

namespace {

// SDL's virtual joysticks stand in for plugged-in controllers.
TEST(SdlJoysticks, HotPluggedControllerFillsTheStateAndTheKeyCodes) {
  ASSERT_TRUE(Joysticks_Open());
  Input_Open(true, true);
  EXPECT_FALSE(Input_HasJoystick(0));

  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
  ASSERT_GE(device, 0) << SDL_GetError();
  Input_Poll(true);  // the poll notices the new controller
  ASSERT_TRUE(Input_HasJoystick(0));
  EXPECT_EQ(Joysticks_Count(), 1);

  SDL_Joystick* j = SDL_JoystickOpen(device);  // a second handle to drive the values
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualAxis(j, 0, -32768);  // full left
  SDL_JoystickSetVirtualAxis(j, 1, 32767);   // full down
  SDL_JoystickSetVirtualButton(j, 2, 1);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHT);
  Input_Poll(true);
  EXPECT_EQ(JoyState.X, 0);
  EXPECT_EQ(JoyState.Y, 0xFFFF);
  EXPECT_EQ(JoyState.Buttons[2], 0x80);
  EXPECT_EQ(JoyState.POV[0], 9000u);
  EXPECT_EQ(JoyState.POV[1], 0xFFFFFFFFu);
  EXPECT_NE(KeyState[232], 0);  // left
  EXPECT_EQ(KeyState[233], 0);
  EXPECT_NE(KeyState[235], 0);  // down
  EXPECT_NE(KeyState[226], 0);  // button 3
  EXPECT_EQ(KeyState[224], 0);

  SDL_JoystickClose(j);
  SDL_JoystickDetachVirtual(device);
  Input_Poll(true);
  EXPECT_FALSE(Input_HasJoystick(0));
  EXPECT_EQ(KeyState[232], 0);
  Input_Close();
  Joysticks_Close();
}

}  // namespace
