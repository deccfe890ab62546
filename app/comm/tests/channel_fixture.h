// A channel attached to an in-process fake plug-in, with the debug lines it writes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/debug.h"
#include "comm/communication_manager.h"
#include "fake_protocol_plugin.h"

class ChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeplugin::g_Plugin = &m_Plugin;
    fakeplugin::g_Create = true;
    fakeplugin::g_Freed = 0;
    m_OldSink = ce::SetDebugSink([this](std::string_view line) { m_Lines.emplace_back(line); });
  }
  void TearDown() override {
    m_Channel.DetachProtocol();
    ce::SetDebugSink(m_OldSink);
    fakeplugin::g_Plugin = nullptr;
  }
  // Attaches and starts; the image the plug-in was handed.
  ICommunicationData* Attach() {
    EXPECT_EQ(1, m_Channel.AttachProtocol(nullptr));
    EXPECT_EQ(1, m_Channel.Start());
    m_Plugin.codes.clear();
    m_Lines.clear();
    return m_Plugin.Image();
  }

  CFakeProtocolPlugin m_Plugin;
  CommunicationManager m_Channel{fakeplugin::Exports()};
  std::vector<std::string> m_Lines;
  ce::DebugSink m_OldSink;
};
