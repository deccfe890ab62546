// Sources of the model file's "cfg Bind" lines and the failure switches.
#include "model_bindings.h"

#include <gtest/gtest.h>

#include "failure_switches.h"

namespace {

struct SourceCase {
  const char* text;
  bool ok;
  BindKind kind;
  int a, b;
};

TEST(ModelBindings, SourcesAndTheirArguments) {
  const SourceCase cases[] = {
      {"block 0 38", true, BindKind::Block, 0, 38},
      {"block 4 1450", true, BindKind::Block, 4, 1450},
      {"block 5 0", false, BindKind::Block, 0, 0},
      {"block 0 1451", false, BindKind::Block, 0, 0},
      {"block 0", false, BindKind::Block, 0, 0},
      {"block 0 38 1", false, BindKind::Block, 0, 0},
      {"block 0 3x", false, BindKind::Block, 0, 0},
      {"const -7", true, BindKind::Const, -7, 0},
      {"time 1", true, BindKind::Time, 1, 0},
      {"quality 0", true, BindKind::Quality, 0, 0},
      {"state 120", true, BindKind::State, 120, 0},
      {"state 121", false, BindKind::State, 0, 0},
      {"statetime 0", true, BindKind::StateTime, 0, 0},
      {"identity 14", true, BindKind::Identity, 14, 0},
      {"identity 15", false, BindKind::Identity, 0, 0},
      {"fluct 3", true, BindKind::Fluct, 3, 0},
      {"fluct 2", false, BindKind::Fluct, 0, 0},  // the validity words are no values
      {"qvvr state", true, BindKind::QvvrState, 0, 0},
      {"qvvr duration", true, BindKind::QvvrDuration, 0, 0},
      {"qvvr begin", false, BindKind::QvvrState, 0, 0},
      {"record running", true, BindKind::RecordRunning, 0, 0},
      {"record number", true, BindKind::RecordNumber, 0, 0},
      {"control record", true, BindKind::ControlRecord, 0, 0},
      {"control record 1", false, BindKind::ControlRecord, 0, 0},
      {"", false, BindKind::Const, 0, 0},
      {"voltage 1", false, BindKind::Const, 0, 0},
  };
  for (const SourceCase& c : cases) {
    std::string error;
    const std::optional<Binding> b = ParseBinding(c.text, &error);
    ASSERT_EQ(c.ok, b.has_value()) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(c.kind, b->kind) << c.text;
    EXPECT_EQ(c.a, b->a) << c.text;
    EXPECT_EQ(c.b, b->b) << c.text;
  }
  std::string error;
  EXPECT_EQ("DipStrVal", ParseBinding("setting DipStrVal", &error)->key);
  EXPECT_FALSE(ParseBinding("setting", &error));
}

TEST(FailureSwitches, OffUnlessNamed) {
  const FailureSwitches none = ParseFailureSwitches(nullptr);
  EXPECT_FALSE(none.create || none.attach || none.start || none.soeTime || none.detach || none.hold);
  const FailureSwitches some = ParseFailureSwitches("attach,,hold,bogus");
  EXPECT_TRUE(some.attach && some.hold);
  EXPECT_FALSE(some.create || some.start || some.soeTime || some.detach);
}

}  // namespace
