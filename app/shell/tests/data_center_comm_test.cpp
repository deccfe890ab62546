// The data center's communication start over protocol.ini and the plug-in library of the
// program directory (the channel tests' fake in place of Velkor.so), and the Modbus slave's
// channel over Pellan.so. A start that fails leaves nothing running for the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "comm/communication_manager.h"
#include "shell/data_center.h"
#include "gui/window.h"
#include "offline_setup.h"
#include "temp_folder.h"
#include "shell_test_env.h"
#include "socat_pair.h"

namespace {

using namespace shelltest;

struct CommCase {
  const char* name;
  std::string ini;     // protocol.ini; empty: missing
  const char* refuse;  // the fake plug-in's refused step, or null
  bool started;
  size_t channels;
};

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class InitCommunicationTest : public ShellTest, public ::testing::WithParamInterface<CommCase> {};

TEST_P(InitCommunicationTest, StartsTheChannelsTheFileAsksFor) {
  const CommCase& c = GetParam();
  WriteProtocolIni(c.ini);
  InstallFakeProtocolLibrary();
  if (c.refuse) setenv("KX_FAKE_PLUGIN_REFUSE", c.refuse, 1);
  gui::CWnd main;
  ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
  CDataCenter center;
  DataCenterStartRecord start;
  start.mainWnd = main.GetHandle();
  const bool started = center.Init(start);
  std::vector<std::string> lines = TakeDebug();
  EXPECT_EQ(started, c.started) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Contains(lines, "CDataCenter::InitCommunication() Start...\r\n"));
  const bool asked = c.ini.find("IEC61850=1") != std::string::npos;
  EXPECT_EQ(Contains(lines, "Started IEC61850 protocol!\r\n"), asked);
  EXPECT_EQ(Contains(lines, "init MainFrame faild."), !c.started);
  EXPECT_EQ(SystemLog().find("Create CommunicationManager Error!") != std::string::npos, c.refuse != nullptr);
  EXPECT_EQ(center.GetChannels().size(), c.channels);
  if (c.started) {
    // Released within the first second of sampling.
    center.StartSampling();
    center.Release();
    EXPECT_TRUE(center.GetChannels().empty());
  } else {
    EXPECT_EQ(center.GetDataManager(), nullptr);
    EXPECT_EQ(center.GetMonitorPage(), nullptr);
  }
  main.DestroyWindow();
  unsetenv("KX_FAKE_PLUGIN_REFUSE");
}

using CommunicationStartTest = ShellTest;

TEST_F(CommunicationStartTest, AFailedStartLeavesTheNextStartAsTheFirst) {
  InstallFakeProtocolLibrary();
  gui::CWnd main;
  ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
  DataCenterStartRecord start;
  start.mainWnd = main.GetHandle();
  {
    WriteProtocolIni("[protocol]\r\nIEC61850=1\r\n");
    setenv("KX_FAKE_PLUGIN_REFUSE", "start", 1);
    CDataCenter center;
    EXPECT_FALSE(center.Init(start));
    unsetenv("KX_FAKE_PLUGIN_REFUSE");
  }
  TakeDebug();
  WriteProtocolIni("[protocol]\r\nIEC61850=1\r\n");
  CDataCenter center;
  EXPECT_TRUE(center.Init(start)) << ::testing::PrintToString(TakeDebug());
  EXPECT_EQ(center.GetChannels().size(), 1u);
  center.Release();
  main.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(ProtocolIni, InitCommunicationTest,
                         ::testing::Values(CommCase{"missing", "", nullptr, false, 0},
                                           CommCase{"key0", "[protocol]\r\nIEC61850=0\r\n", nullptr, true, 0},
                                           CommCase{"key2", "[protocol]\r\nIEC61850=2\r\n", nullptr, true, 0},
                                           CommCase{"noKey", "[protocol]\r\nOther=1\r\n", nullptr, true, 0},
                                           CommCase{"key1", "[protocol]\r\nIEC61850=1\r\n", nullptr, true, 1},
                                           CommCase{"attachRefused", "[protocol]\r\nIEC61850=1\r\n", "attach", false,
                                                    0},
                                           CommCase{"startRefused", "[protocol]\r\nIEC61850=1\r\n", "start", false, 0}),
                         [](const ::testing::TestParamInfo<CommCase>& test) { return std::string(test.param.name); });

// The Modbus slave's channel beside the protocol.ini channel: created when [ModbusConfig]
// enables it, left out (and logged) when its port cannot be opened, the start going on.
struct ModbusCase {
  const char* name;
  bool portExists;
  size_t channels;
};

class ModbusChannelTest : public ShellTest, public ::testing::WithParamInterface<ModbusCase> {
 protected:
  void TearDown() override {
    SetModbusEnabled(false);
    kxoffline::MapNoSerialPorts(DeviceDir());
    ShellTest::TearDown();
  }
};

TEST_P(ModbusChannelTest, TheEnabledSlaveRunsWhenItsPortOpens) {
  const ModbusCase& c = GetParam();
  WriteProtocolIni("[protocol]\r\nIEC61850=0\r\n");
  ASSERT_NO_FATAL_FAILURE(SetModbusEnabled(true));
  const TempFolder folder("kx-shell-modbus-");
  SocatPair pair;
  if (c.portExists) {
    ASSERT_TRUE(pair.Start(folder / "slave", folder / "master")) << pair.Log();
  }
  std::ofstream(DeviceDir() + "serial.ini", std::ios::trunc) << "COM2=" << folder / "slave"
                                                             << "\n";
  gui::CWnd main;
  ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
  CDataCenter center;
  DataCenterStartRecord start;
  start.mainWnd = main.GetHandle();
  EXPECT_TRUE(center.Init(start)) << ::testing::PrintToString(TakeDebug());
  EXPECT_EQ(center.GetChannels().size(), c.channels);
  EXPECT_EQ(SystemLog().find("Create Modbus channel Error!") != std::string::npos, !c.portExists);
  center.StartSampling();
  center.Release();
  EXPECT_TRUE(center.GetChannels().empty());
  main.DestroyWindow();
  pair.Stop();
}

INSTANTIATE_TEST_SUITE_P(Modbus, ModbusChannelTest,
                         ::testing::Values(ModbusCase{"portOpens", true, 1}, ModbusCase{"portMissing", false, 0}),
                         [](const ::testing::TestParamInfo<ModbusCase>& test) { return std::string(test.param.name); });

}  // namespace
