#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/scenario.h"

namespace board {
namespace {

TEST(Scenario, ShippedFileDescribesAHealthyNetwork) {
  std::ifstream file(KX_SHIPPED_SCENARIO);
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(text.str(), &s, &error)) << error;
  EXPECT_EQ(s.frequency, 50.0);
  EXPECT_EQ(s.channels[kV1].rms, 5774.0);
  EXPECT_EQ(s.scale.ptRatio, 100.0);
  EXPECT_EQ(s.scale.ctRatio, 120.0);
  EXPECT_EQ(s.channels[kV2].phaseDeg, -120.0);
  ASSERT_EQ(s.channels[kV1].harmonics.size(), 4u);
  EXPECT_EQ(s.channels[kV1].harmonics[1].order, 5);
  EXPECT_EQ(s.channels[kV1].harmonics[1].percent, 2.0);
  ASSERT_EQ(s.channels[kI1].interharmonics.size(), 1u);
  EXPECT_EQ(s.channels[kI1].interharmonics[0].frequency, 175.0);
  EXPECT_EQ(s.flicker.shape, Flicker::Shape::Sine);
  EXPECT_EQ(s.flicker.channels, 0x07u);
  ASSERT_EQ(s.events.size(), 1u);
  const ScenarioEvent& dip = s.events[0];
  EXPECT_EQ(dip.kind, ScenarioEvent::Kind::Dip);
  EXPECT_EQ(dip.start, 120.0);
  EXPECT_EQ(dip.duration, 0.1);
  EXPECT_EQ(dip.every, 600.0);
  EXPECT_EQ(dip.levelPercent, 70.0);
  EXPECT_EQ(dip.channels, ChannelBit(kV1));
}

TEST(Scenario, EventDefaultsAndKinds) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(
      ParseScenario("[events]\n"
                    "event = interruption start=1 duration=0.5\n"
                    "event = overcurrent start=2 duration=0.2 level=400\n"
                    "event = freqstep start=3 duration=1 frequency=49.5\n"
                    "event = phaseloss start=4 duration=1 channels=V3,I3 level=80\n",
                    &s, &error))
      << error;
  ASSERT_EQ(s.events.size(), 4u);
  EXPECT_EQ(s.events[0].levelPercent, 0.0);
  EXPECT_EQ(s.events[0].channels, 0x07u);
  EXPECT_EQ(s.events[1].channels, 0x70u);
  EXPECT_EQ(s.events[2].frequency, 49.5);
  EXPECT_EQ(s.events[3].channels, ChannelBit(kV3) | ChannelBit(kI3));
  EXPECT_EQ(s.events[3].levelPercent, 0.0);  // a lost phase carries nothing
}

TEST(Scenario, MalformedFilesAreRejectedWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[signal]\nfrequency = 500\n", "line 2: frequency: out of range"},
      {"[signal]\nfrequency = 5O\n", "line 2: frequency: not a number"},
      {"[bogus]\n", "line 1: unknown section [bogus]"},
      {"rms = 3\n", "line 1: setting outside a section"},
      {"[V1]\nharmonic = 51 1 0\n", "line 2: harmonic order 2..50"},
      {"[V1]\nharmonic = 5 1\n", "line 2: harmonic: expected three numbers"},
      {"[V1]\nharmonic = 5 150 0\n", "line 2: harmonic: percent or phase out of range"},
      {"[V1]\n\nvolts = 3\n", "line 3: unknown key volts"},
      {"[flicker]\nshape = triangle\n", "line 2: shape: none, sine or square"},
      {"[events]\nevent = dip start=1 level=50\n", "line 2: event: start and duration needed"},
      {"[events]\nevent = dip start=1 duration=1\n", "line 2: event: level needed"},
      {"[events]\nevent = sag start=1 duration=1\n", "line 2: event: unknown kind sag"},
      {"[events]\nevent = dip start=1 duration=1 level=5 channels=V9\n", "line 2: channels: unknown name"},
      {"[events]\nevent = dip start=0 duration=2 every=1 level=5\n", "line 2: event: every < duration"},
      {"[events]\nevent = freqstep start=0 duration=2\n", "line 2: freqstep: frequency needed"},
      {"[V1\n", "line 1: section header without ']'"},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.frequency = 12345;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(s.frequency, 12345) << "output touched on failure";
  }
}

}  // namespace
}  // namespace board
