// The commands a newcomer types, run as programs from a folder of their
// own: scripts/run.sh on a machine without a display (on this build, through
// MORVANE_BUILD_DIR), the headless runner, and the last line of the test
// report.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/commands/run_command.h"
#include "tests/support/test_support.h"

using namespace commands_test;

namespace {

const std::string kSource = MORVANE_SOURCE_DIR;
const std::string kRunScript = kSource + "/scripts/run.sh";
// The window program's folder of this build, where the build writes our own
// data files.
const std::string kWindowFolder = std::string(MORVANE_BINARY_DIR) + "/shell/ui/";
const std::string kFirstLine =
    "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running ";

// No display, this build, and the temporary per-user folders.
std::vector<std::pair<std::string, std::string>> NoDisplay() {
  return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"MORVANE_BUILD_DIR", MORVANE_BINARY_DIR}};
}

// How many different colours the PNG's pixels hold (at most 3 counted).
size_t PngColours(const std::string& file) {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> raw = testing_support::CheckPng(testing_support::ReadFile(file), width, height);
  std::set<uint32_t> colours;
  const size_t row = 1 + 3 * static_cast<size_t>(width);
  if (raw.size() != row * height) return 0;
  for (size_t y = 0; y < height && colours.size() < 3; y++)
    for (size_t x = 0; x < width; x++) {
      const uint8_t* p = &raw[y * row + 1 + 3 * x];
      colours.insert((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  return colours.size();
}

// Without a display the main command says so first, runs the demo headless
// and ends with the paths of a picture that shows something and of the
// sound.
TEST(RunScript, WithoutADisplayRunsTheDemoHeadless) {
  testing_support::TempFolders temp;
  TCommandRun r = RunCommand({"sh", kRunScript}, temp.Root(), NoDisplay());
  ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(kFirstLine + "nes-demo.nes headless", 0), 0u) << lines[0];
  EXPECT_EQ(LineAfter(r.Out, "system: "), "1 (NES / Famicom)");
  EXPECT_EQ(LineAfter(r.Out, "frames: "), "300");
  std::string png = LineAfter(r.Out, "picture: ");
  std::string wav = LineAfter(r.Out, "sound: ");
  EXPECT_EQ(png, std::string(MORVANE_BINARY_DIR) + "/run/nes-nes-demo.png");
  EXPECT_EQ(wav, std::string(MORVANE_BINARY_DIR) + "/run/nes-nes-demo.wav");
  ASSERT_TRUE(testing_support::FileExists(png));
  EXPECT_GE(PngColours(png), 2u) << "the picture is one colour";
  // Five seconds of 44.1 kHz 16-bit stereo after the 44-byte header.
  EXPECT_GT(testing_support::ReadFile(wav).size(), 44u + 4u * 44100u * 4u);
}

// A relative path is taken from the folder the command is typed in.
TEST(RunScript, RelativePathFromAnotherFolder) {
  testing_support::TempFolders temp;
  std::filesystem::create_directories(temp.Path("games/gb"));
  std::filesystem::copy_file(kSource + "/demo/gb/gb-demo.gb", temp.Path("games/gb/relative-demo.gb"));
  TCommandRun r = RunCommand({"sh", kRunScript, "gb/relative-demo.gb"}, temp.Path("games"), NoDisplay());
  ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(Lines(r.Out)[0].rfind(kFirstLine + "relative-demo.gb headless", 0), 0u) << r.Out;
  EXPECT_EQ(LineAfter(r.Out, "system: "), "6 (Game Boy)");
  EXPECT_EQ(LineAfter(r.Out, "picture: "), std::string(MORVANE_BINARY_DIR) + "/run/gb-relative-demo.png");
  EXPECT_TRUE(testing_support::FileExists(LineAfter(r.Out, "picture: ")));
}

// Each image's outputs are named after its folder and name, so demos of one
// name keep their own; only the files this run wrote are named (an SPC file
// has no picture, and one an earlier run left is not taken for it).
TEST(RunScript, OutputsNamedAfterTheImagesFolderAndOnlyThoseWritten) {
  testing_support::TempFolders temp;
  const std::string out = std::string(MORVANE_BINARY_DIR) + "/run/";
  struct {
    const char* Image;
    std::string Picture, Sound;
  } rows[] = {
      {"demo/sfc-sa1/sa1-demo.sfc", out + "sfc-sa1-sa1-demo.png", out + "sfc-sa1-sa1-demo.wav"},
      {"demo/spc/morvane-scale.spc", "", out + "spc-morvane-scale.wav"},
      {"demo/nes/./nes-demo.nes", out + "nes-nes-demo.png", out + "nes-nes-demo.wav"},
  };
  std::filesystem::create_directories(out);
  testing_support::WriteFile(out + "spc-morvane-scale.png", std::vector<uint8_t>{1, 2, 3});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Image);
    // A copy, so that what the run writes beside the image stays out of the sources.
    std::filesystem::create_directories(std::filesystem::path(temp.Path(row.Image)).parent_path());
    std::filesystem::copy_file(kSource + "/" + row.Image, temp.Path(row.Image));
    TCommandRun r = RunCommand({"sh", kRunScript, row.Image}, temp.Root(), NoDisplay());
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(LineAfter(r.Out, "picture: "), row.Picture) << r.Out;
    EXPECT_EQ(LineAfter(r.Out, "sound: "), row.Sound) << r.Out;
    for (const std::string& line : Lines(r.Out)) {
      if (line.rfind("picture: ", 0) == 0 || line.rfind("sound: ", 0) == 0) {
        EXPECT_TRUE(testing_support::FileExists(line.substr(line.find(' ') + 1))) << line;
      }
    }
  }
  EXPECT_FALSE(testing_support::FileExists(out + "spc-morvane-scale.png"));
}

// A file that is not there: the reason on standard error at once, exit 1,
// and no picture announced.
TEST(RunScript, MissingImageFailsAtOnceWithTheReason) {
  testing_support::TempFolders temp;
  TCommandRun r = RunCommand({"sh", kRunScript, "missing.nes"}, temp.Root(), NoDisplay(), 30);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_LT(r.Seconds, 10.0);
  EXPECT_EQ(Lines(r.Out).size(), 1u) << r.Out;
  EXPECT_NE(r.Err.find(temp.Path("missing.nes") + ": not found"), std::string::npos) << r.Err;
  EXPECT_EQ(LineAfter(r.Out, "picture: "), "");
}

TEST(RunnerCommand, HelpListsTheOptions) {
  TCommandRun r = RunCommand({MORVANE_RUNNER, "--help"}, "/", {});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out.rfind("usage: runner [options] IMAGE\n", 0), 0u) << r.Out;
  for (const char* option : {"--frames N", "--press FRAME:BUTTONS[:COUNT]", "--dump ADDR:LEN", "--png FILE",
                             "--wav FILE", "--disasm ADDR:N", "--trace FILE", "--cart-ram", "--until-status",
                             "--help"})
    EXPECT_NE(r.Out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
}

// A state saved by one runner process and loaded by another gives the run
// that followed the save: the last picture, and the sound after the load
// sample for sample. Every machine with a demo, both engines.
TEST(RunnerCommand, StateLoadedInANewProcessGivesTheRunAfterTheSave) {
  testing_support::TempFolders temp;
  testing_support::WriteFile(temp.Path("data/morvane/ibm/bios.bin"),
                             testing_support::ReadFile(kSource + "/demo/ibmpc/morvane-bios.bin"));
  const struct {
    const char* Demo;
    const char* Engine;
  } rows[] = {
      {"nes/nes-demo.nes", ""},    {"sfc/sfc-demo.sfc", ""},      {"sfc-sa1/sa1-demo.sfc", ""},
      {"sdd1/sdd1-demo.sfc", ""},      {"gb/gb-demo.gb", ""},        {"sms/sms-demo.sms", ""},
      {"smd/smd-demo.md", ""},     {"c64/c64-demo.crt", ""},      {"ibmpc/ibmpc-demo.286", ""},
      {"spc/morvane-scale.spc", ""},   {"sfc/sfc-demo.sfc", "--brovel"}, {"sfc-sa1/sa1-demo.sfc", "--brovel"},
  };
  auto samples = [](const std::string& wav) {
    const std::vector<uint8_t> bytes = testing_support::ReadFile(wav);
    return std::vector<uint8_t>(bytes.begin() + std::min<size_t>(44, bytes.size()), bytes.end());
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.Demo) + " " + row.Engine);
    // A folder of its own: the battery files the runs write stay apart.
    const std::string folder = temp.Path(std::string(row.Demo) + row.Engine + "/");
    const std::string image = folder + std::filesystem::path(row.Demo).filename().string();
    std::filesystem::create_directories(folder);
    const std::filesystem::path demo = kSource + "/demo/" + row.Demo;
    for (const auto& f : std::filesystem::directory_iterator(demo.parent_path()))
      if (f.path().stem() == demo.stem() && f.path().extension() != ".s")
        std::filesystem::copy_file(f.path(), folder + f.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    auto run = [&](std::vector<std::string> args, const std::string& wav) {
      std::vector<std::string> argv{MORVANE_RUNNER, "--wav", wav};
      if (*row.Engine) argv.push_back(row.Engine);
      argv.insert(argv.end(), args.begin(), args.end());
      argv.push_back(image);
      return RunCommand(argv, folder, {});
    };
    // Right held from frame 20 to 79: over the save, and for the loaded
    // run's first 20 frames.
    const TCommandRun saved =
        run({"--frames", "160", "--press", "20:R:60", "--save-state", "60"}, folder + "saved.wav");
    ASSERT_EQ(saved.Code, 0) << saved.Err;
    const TCommandRun loaded =
        run({"--frames", "100", "--press", "0:R:20", "--load-state", "0"}, folder + "loaded.wav");
    ASSERT_EQ(loaded.Code, 0) << loaded.Err;
    EXPECT_EQ(LineAfter(loaded.Out, "frame_crc32: "), LineAfter(saved.Out, "frame_crc32: "));
    const std::vector<uint8_t> all = samples(folder + "saved.wav"), after = samples(folder + "loaded.wav");
    ASSERT_GT(all.size(), after.size());
    EXPECT_TRUE(std::equal(after.begin(), after.end(), all.end() - static_cast<std::ptrdiff_t>(after.size())))
        << "the sound after the load";
  }
}

// Every failure is told once, on standard error, and nothing goes to
// standard output.
TEST(RunnerCommand, AnErrorIsPrintedOnce) {
  testing_support::TempFolders temp;
  testing_support::WriteFile(temp.Path("disk.fds"), std::vector<uint8_t>(65500, 0));
  struct {
    std::vector<std::string> Args;
    int Code;
    std::string Err;
  } rows[] = {
      {{"missing.nes"}, 1,
       "runner: The specified file could not be loaded.\nMake sure the path and filename are correct.\n\n"
       "missing.nes: not found\n"},
      {{"disk.fds"}, 1,
       "runner: This image cannot run without \"nes/disksys.rom\", which was not found.\n\nLooked in:\n" +
           temp.Path("data/morvane/") + "\n" + kWindowFolder +
           "\n\nFirmware is not part of morvane: put your own copy in one of these folders.\n"},
      {{"--bogus", "a.nes"}, 2, "runner: unknown option --bogus (runner --help lists the options)\n"},
      {{}, 2, "runner: no image given (runner --help lists the options)\n"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> argv{MORVANE_RUNNER};
    argv.insert(argv.end(), row.Args.begin(), row.Args.end());
    TCommandRun r = RunCommand(argv, temp.Root(), {});
    SCOPED_TRACE(row.Args.empty() ? "no arguments" : row.Args[0]);
    EXPECT_EQ(r.Code, row.Code);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, row.Err);
  }
}

// The runner reads data files where the window does: the keyboard table the
// build writes beside the window program is found; the firmware files that
// are the user's are still reported, once each, where the user puts them.
TEST(RunnerCommand, FindsTheProgramsOwnDataFilesAndReportsTheUsers) {
  testing_support::TempFolders temp;
  TCommandRun r = RunCommand({MORVANE_RUNNER, "--frames", "2", kSource + "/demo/c64/c64-demo.crt"}, temp.Root(), {});
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::vector<std::string> missing;
  for (const std::string& line : Lines(r.Err))
    if (line.rfind("file not found: ", 0) == 0) missing.push_back(line.substr(16));
  const std::string user = temp.Path("data/morvane/c64/");
  EXPECT_EQ(missing, (std::vector<std::string>{user + "kernal.bin", user + "basic.bin", user + "character.bin",
                                               user + "palette.bin"}));
  EXPECT_TRUE(testing_support::FileExists(kWindowFolder + "c64/keyboard.bin"));
}

// The machine's name stands beside its number; header bytes that are not
// printable (a short title's zeros) reach neither output raw.
TEST(RunnerCommand, SystemNameAndNoRawControlBytes) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> image = testing_support::ReadFile(kSource + "/demo/gb/gb-demo.gb");
  ASSERT_GT(image.size(), 0x150u);
  std::memset(&image[0x134], 0, 16);  // an empty title: sixteen zero bytes
  std::memcpy(&image[0x134], "AB\x01", 3);
  testing_support::WriteFile(temp.Path("short-title.gb"), image);
  TCommandRun r = RunCommand({MORVANE_RUNNER, "--frames", "2", "short-title.gb"}, temp.Root(), {});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Lines(r.Out)[0], "system: 6 (Game Boy)");
  EXPECT_NE(r.Err.find("Game Title: AB.............."), std::string::npos) << r.Err;
  for (const std::string* text : {&r.Out, &r.Err})
    for (char c : *text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(static_cast<unsigned char>(c));
}

#ifdef MORVANE_PROGRAM
// Where nobody can answer a box (a virtual X server that scripts/run.sh
// --xvfb started, or no screen at all), an image on the command line that
// does not load ends Morvane at once: the reason on standard error, exit
// code 1, no window waiting behind an invisible box.
TEST(MorvaneUnattended, AFailedLoadEndsTheProgramWithTheReason) {
  testing_support::TempFolders temp;
  testing_support::WriteFile(temp.Path("disk.fds"), std::vector<uint8_t>(65500, 0));
  // No display either: the platform the user chose is taken as it is.
  const std::vector<std::pair<std::string, std::string>> offscreen = {
      {"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""},          {"WAYLAND_DISPLAY", ""},
      {"SDL_AUDIODRIVER", "dummy"},     {"ASAN_OPTIONS", "detect_leaks=0"}};
  TCommandRun missing = RunCommand({MORVANE_PROGRAM, "missing.nes"}, temp.Root(), offscreen, 60);
  EXPECT_EQ(missing.Code, 1) << missing.Err;
  EXPECT_NE(missing.Err.find("morvane: The specified file could not be loaded.\nMake sure the path and filename "
                             "are correct.\n\nmissing.nes: not found\n"),
            std::string::npos)
      << missing.Err;
  TCommandRun disk = RunCommand({MORVANE_PROGRAM, "disk.fds"}, temp.Root(), offscreen, 60);
  EXPECT_EQ(disk.Code, 1) << disk.Err;
  EXPECT_NE(disk.Err.find("morvane: This image cannot run without \"nes/disksys.rom\""), std::string::npos)
      << disk.Err;
  // An image its machine refuses: the reason the log gives, and the file.
  const std::vector<uint8_t> demo = testing_support::ReadFile(kSource + "/demo/nes/nes-demo.nes");
  ASSERT_GT(demo.size(), 20000u);
  testing_support::WriteFile(temp.Path("cut.nes"), std::vector<uint8_t>(demo.begin(), demo.begin() + 20000));
  TCommandRun cut = RunCommand({MORVANE_PROGRAM, "cut.nes"}, temp.Root(), offscreen, 60);
  EXPECT_EQ(cut.Code, 1) << cut.Err;
  EXPECT_NE(cut.Err.find("morvane: The specified file could not be loaded.\n\niNES image refused: the header "
                         "announces 24576 bytes of ROM, the image holds 19984.\ncut.nes\n"),
            std::string::npos)
      << cut.Err;
}
#endif

#ifdef MORVANE_PROGRAM
// Ctrl+C on `scripts/run.sh --xvfb`, as a terminal sends it: SIGINT to the
// whole foreground process group. Morvane ends through its shut-down while
// its display is still there (the SA-1 demo's battery file is written: its
// battery RAM is there from the load on), and the script ends with 130,
// each time. A hang-up of the script alone (the last round) ends the same
// way and leaves no virtual X server behind: it runs in a session of its
// own, out of the hang-up's reach.
TEST(RunScript, CtrlCOnTheVirtualServerEndsMorvaneThroughItsShutDown) {
  testing_support::TempFolders temp;
  std::filesystem::create_directories(temp.Path("games"));
  std::filesystem::copy_file(kSource + "/demo/sfc-sa1/sa1-demo.sfc", temp.Path("games/demo.sfc"));
  const std::string battery = temp.Path("games/demo.srm");
  const std::string log = temp.Path("config/morvane/log.txt");
  for (int round = 0; round < 4; round++) {
    const bool hangUp = round == 3;
    SCOPED_TRACE("round " + std::to_string(round) + (hangUp ? ", SIGHUP" : ", SIGINT"));
    std::filesystem::remove(battery);
    std::filesystem::remove(log);
    const std::string out = temp.Path("out.txt"), err = temp.Path("err.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);  // the terminal's job: a process group of its own
      // As a terminal starts a job: the signals this test sends take their
      // default action, even where the test program itself was started with
      // them ignored or blocked (nohup, a script's background job), which a
      // shell could not undo with its traps.
      for (int signal : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) std::signal(signal, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(temp.Root().c_str()) != 0) _exit(126);
      setenv("MORVANE_BUILD_DIR", MORVANE_BINARY_DIR, 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
      execlp("sh", "sh", kRunScript.c_str(), "--xvfb", "games/demo.sfc", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    setpgid(pid, pid);
    // Interrupted once Morvane has loaded the demo and run a second of it.
    bool loaded = false;
    for (int i = 0; i < 600 && !loaded; i++) {
      usleep(100000);
      const std::vector<uint8_t> text = testing_support::ReadFile(log);
      loaded = std::string(text.begin(), text.end()).find("loading \"demo.sfc\"") != std::string::npos;
    }
    EXPECT_TRUE(loaded) << "Morvane never logged the load";
    usleep(1000000);
    // The server's process: the script's child named Xvfb.
    pid_t server = 0;
    if (hangUp) {
      for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::vector<uint8_t> stat = testing_support::ReadFile(entry.path().string() + "/stat");
        const std::string line(stat.begin(), stat.end());
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(Xvfb)") == std::string::npos) continue;
        if (std::atoi(line.c_str() + close + 4) == pid) server = static_cast<pid_t>(std::atoi(line.c_str()));
      }
      EXPECT_GT(server, 0) << "no Xvfb started by the script";
      kill(pid, SIGHUP);
    } else {
      kill(-pid, SIGINT);
    }
    int status = 0;
    int code = -1;
    for (int i = 0; i < 600; i++) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      usleep(100000);
    }
    if (code == -1) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    const std::vector<uint8_t> errText = testing_support::ReadFile(err);
    EXPECT_EQ(code, 130) << std::string(errText.begin(), errText.end());
    EXPECT_TRUE(testing_support::FileExists(battery)) << std::string(errText.begin(), errText.end());
    EXPECT_EQ(std::string(errText.begin(), errText.end()).find("X11 connection broke"), std::string::npos);
    if (server > 0 && kill(server, 0) == 0) {
      ADD_FAILURE() << "the virtual X server " << server << " outlived the script";
      kill(server, SIGTERM);
    }
  }
}
#endif

#if defined(MORVANE_PROGRAM) && defined(BROVEL_PROGRAM)
// Without a display, and without a platform chosen in QT_QPA_PLATFORM, each
// window program says so in one line with the way to run headless, and
// ends with exit code 1.
TEST(WindowPrograms, WithoutADisplaySayHowToRunHeadless) {
  testing_support::TempFolders temp;
  const std::string noDisplay = ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); ";
  struct {
    const char* Program;
    std::string Err;
  } rows[] = {
      {MORVANE_PROGRAM, "morvane" + noDisplay +
                            "run an image without a window with scripts/run.sh IMAGE or build/bench/runner IMAGE\n"},
      {BROVEL_PROGRAM,
       "brovel" + noDisplay + "run a cartridge without a window with build/bench/runner --brovel IMAGE\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Program);
    TCommandRun r = RunCommand({row.Program}, temp.Root(),
                               {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, 30);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, row.Err);
  }
}

// Every program the README's command lines start is where they say, in this
// build: both window programs, the runner and the console tools.
TEST(ReadmeCommands, ProgramsTheyStartAreInTheBuild) {
  const std::vector<uint8_t> bytes = testing_support::ReadFile(kSource + "/README.md");
  std::set<std::string> programs;
  for (const std::string& line : Lines(std::string(bytes.begin(), bytes.end()))) {
    if (line.rfind("    build/", 0) != 0) continue;
    const std::string program = line.substr(4, line.find(' ', 4) - 4);
    programs.insert(program);
    EXPECT_EQ(access((std::string(MORVANE_BINARY_DIR) + program.substr(5)).c_str(), X_OK), 0) << program;
  }
  for (const char* program : {"build/bench/runner", "build/brovel/shell/ui/brovel", "build/shell/ui/quarne",
                              "build/shell/ui/plivet"})
    EXPECT_EQ(programs.count(program), 1u) << program;
  EXPECT_EQ(std::string(BROVEL_PROGRAM), std::string(MORVANE_BINARY_DIR) + "/brovel/shell/ui/brovel");
}

// The README's examples of the console tools run as written from the
// repository's folder and report what they name: no file of theirs is
// missing from a fresh clone.
TEST(ReadmeCommands, ToolExamplesRunAsWritten) {
  const std::vector<uint8_t> bytes = testing_support::ReadFile(kSource + "/README.md");
  std::set<std::string> tools;
  for (const std::string& line : Lines(std::string(bytes.begin(), bytes.end()))) {
    const bool quarne = line.rfind("    build/shell/ui/quarne ", 0) == 0;
    if (!quarne && line.rfind("    build/shell/ui/plivet ", 0) != 0) continue;
    SCOPED_TRACE(line);
    tools.insert(quarne ? "quarne" : "plivet");
    const std::string command = std::string(MORVANE_BINARY_DIR) + "/" + line.substr(10);
    TCommandRun r = RunCommand({"sh", "-c", command}, kSource, {});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(r.Out.find(quarne ? "Code:" : "MORVANE"), std::string::npos) << r.Out;
  }
  EXPECT_EQ(tools, (std::set<std::string>{"quarne", "plivet"}));
}

// With a platform chosen (offscreen) and no display, Super Brovel starts
// and waits for its user: it is still running when it is stopped. The
// platform is chosen in QT_QPA_PLATFORM or on the command line.
TEST(WindowPrograms, BrovelStartsOnThePlatformChosen) {
  testing_support::TempFolders temp;
  const struct {
    std::vector<std::string> Command;
    const char* Platform;
  } rows[] = {
      {{BROVEL_PROGRAM}, "offscreen"},
      {{BROVEL_PROGRAM, "-platform", "offscreen"}, ""},
      {{BROVEL_PROGRAM, "--platform", "offscreen"}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Command.back());
    TCommandRun r = RunCommand(row.Command, temp.Root(),
                               {{"QT_QPA_PLATFORM", row.Platform},
                                {"DISPLAY", ""},
                                {"WAYLAND_DISPLAY", ""},
                                {"SDL_AUDIODRIVER", "dummy"},
                                {"ASAN_OPTIONS", "detect_leaks=0"}},
                               3);
    EXPECT_EQ(r.Code, -1) << r.Err;
    EXPECT_EQ(r.Err.find("no display"), std::string::npos) << r.Err;
  }
}
#endif

// The test report ends with one line naming how many tests did not run and
// why. A small CTest project runs its tests as the suite does, a few tests
// of a program a process (tests/support/test_groups.cmake): a group whose
// tests all skip, since they need the shared test programs (pointed at an
// empty folder), ends with the exit code CTest counts as skipped; a group
// with one such test beside one that passes passes, and its skipped test
// still counts. One test skips for a reason of its own and one passes.
TEST(TestReport, LastLineCountsEverySkippedTest) {
  testing_support::TempFolders temp;
  const std::string empty = temp.Path("testroms");
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(temp.Path("project"));
  const std::string tests = std::string(MORVANE_BINARY_DIR) + "/tests/";
  const std::string skip = "SKIP_RETURN_CODE 77";
  testing_support::WriteFile(
      temp.Path("project/CTestTestfile.cmake"),
      "add_test(Report.NeedsNestest \"" + tests + "test_debugger\" "
      "--gtest_filter=TraceTest.NestestRegistersMatchThePublishedLog)\n"
      "set_tests_properties(Report.NeedsNestest PROPERTIES " + skip + ")\n"
      "add_test(Report.NeedsResetTest \"" + tests + "test_nes_machine\" "
      "--gtest_filter=Runner.UntilStatusFollowsTheProtocol)\n"
      "set_tests_properties(Report.NeedsResetTest PROPERTIES " + skip + ")\n"
      "add_test(Report.OneOfTwoNeedsVectors \"" + tests + "test_cpu\" "
      "--gtest_filter=OpcodeRows/SingleStepSM83.MatchesVectors/cb_rowFx:"
      "SM83Core.EIDelaysTheInterruptByOneInstruction)\n"
      "set_tests_properties(Report.OneOfTwoNeedsVectors PROPERTIES " + skip + ")\n"
      "add_test(Report.NeedsAJoystick sh -c \"echo 'x.cpp:1: Skipped'; echo 'no joystick is connected'; "
      "echo '[  SKIPPED ] Report.NeedsAJoystick'; exit 77\")\n"
      "set_tests_properties(Report.NeedsAJoystick PROPERTIES " + skip + ")\n"
      "add_test(Report.Runs sh -c true)\n");
  TCommandRun r = RunCommand({"sh", kSource + "/scripts/ctest-report.sh", temp.Path("project")}, temp.Root(),
                             {{"MORVANE_TESTROMS", empty}, {"MORVANE_REQUIRE_TESTROMS", ""}, {"CI", ""}});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  ASSERT_GE(lines.size(), 3u) << r.Out;
  size_t skipped = 0;
  for (const std::string& line : lines)
    if (line.find(" (Skipped)") != std::string::npos) skipped++;
  EXPECT_EQ(skipped, 3u) << r.Out;
  EXPECT_EQ(lines.back(), "4 tests did not run: 3 because the shared test programs are not in " + empty +
                              " (README, \"Tests\", says where they come from; MORVANE_TESTROMS=/path/to/testroms "
                              "points at them), 1 for the reasons listed above.");
  EXPECT_EQ(lines[lines.size() - 2], "  Report.NeedsAJoystick: no joystick is connected");
}

}  // namespace
