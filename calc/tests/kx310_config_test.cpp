// KX310 instrument configuration: wiring code and frequency tables, the installed chain, refusals,
// reconfiguration and teardown.
#include <cmath>
#include <vector>

#include "calvex_test_support.h"

namespace {

using calvex_test::MainConfig;

// Configures a device context from a record of parameter words and reads back what was installed:
// the wiring type, the sampling rate and window, and the chain of preprocessors. The record starts
// as all zeros, with the three words under test filled in. The chain's nodes live inside the
// configuration object while the context holds a pointer to the first one, so the two are tied
// together: the configuration is initialised before use and destroyed while its context still
// exists. One test pushes samples through the installed chain, and the rest compare fields and
// pointers.
std::vector<uint32_t> Parameters(uint32_t wiring_code, uint32_t frequency, uint32_t dc_removal) {
  std::vector<uint32_t> p(KX310_PARAM_WORDS, 0);
  p[KX310_PARAM_WIRING_CODE] = wiring_code;
  p[KX310_PARAM_NOMINAL_FREQUENCY] = frequency;
  p[KX310_PARAM_DC_REMOVAL] = dc_removal;
  return p;
}

// A device context of the main configuration, destroyed after the configuration object.
struct Configured {
  Configured() { EXPECT_EQ(device_context_init(&context, &main.config), CALVEX_OK); }
  ~Configured() {
    // Destroying the configuration takes its chain out of the context, so the context must still
    // be alive here.
    kx310_config_destroy(&config);
    device_context_destroy(&context);
  }
  MainConfig main;
  device_context context{};
  kx310_config config{};
};

TEST(Kx310Config, EveryWiringCodeAndFrequency) {
  struct Code {
    uint32_t code;
    uint32_t type;  // 7: a new point's type, kept for codes outside the table
  };
  const Code codes[] = {{1, 0}, {2, 1}, {17, 2}, {33, 3}, {34, 4}, {35, 5}, {49, 6}, {50, 7}, {0, 7}, {18, 7}, {51, 7}};
  struct Frequency {
    uint32_t hz;
    float rate;
    uint32_t window;
  };
  // The windows last 200 ms: 25600 / 5 = 5120 and 30720 / 5 = 6144. A frequency outside the table
  // keeps the initial rate of 25600 but gets a window of 0.
  const Frequency frequencies[] = {{50, 25600.0f, 5120}, {60, 30720.0f, 6144}, {55, 25600.0f, 0}};
  for (const Code &c : codes) {
    for (const Frequency &f : frequencies) {
      for (uint32_t dc = 0; dc < 2; ++dc) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " frequency " << f.hz << " dc " << dc);
        Configured s;
        kx310_config_init(&s.config);
        const std::vector<uint32_t> p = Parameters(c.code, f.hz, dc);
        ASSERT_EQ(kx310_config_dc(&s.config, p.data(), &s.context), CALVEX_OK);
        EXPECT_EQ(s.context.pq_contexts[0].wiring_type, c.type);
        EXPECT_EQ(s.config.wiring_type.wiring_type, c.type);
        EXPECT_EQ(s.config.context, &s.context);
        EXPECT_FLOAT_EQ(s.config.integral.sample_rate, f.rate);
        // The angle per sample of a 1 Hz wave, about 0.000245 at 25600.
        EXPECT_FLOAT_EQ(s.config.integral.step, static_cast<float>(2.0 * M_PI / f.rate));
        EXPECT_EQ(s.config.window_size, f.window);
        // The chain starts at the wiring-type preprocessor; DC removal adds the integral one.
        EXPECT_EQ(s.context.preprocessors, &s.config.wiring_type.head);
        EXPECT_EQ(s.config.wiring_type.head.owner, &s.context);
        EXPECT_EQ(s.config.wiring_type.head.next, dc ? &s.config.integral.head : nullptr);
        EXPECT_EQ(s.config.integral.head.owner, dc ? &s.context : nullptr);
        EXPECT_EQ(s.config.dc_removal.head.next, dc ? &s.config.wiring_type.head : nullptr);
        EXPECT_EQ(s.config.dc_removal.head.owner, &s.context);
        EXPECT_EQ(s.config.chain_head_selector, 0u);
      }
    }
  }
}

TEST(Kx310Config, InstalledChainFormsTheWiringVoltages) {
  Configured s;
  kx310_config_init(&s.config);
  // Code 35 selects wiring type 5, which replaces the phase voltages by their differences.
  const std::vector<uint32_t> p = Parameters(35, 50, 0);
  ASSERT_EQ(kx310_config_dc(&s.config, p.data(), &s.context), CALVEX_OK);
  const uint32_t n = 5120;
  std::vector<int16_t> v(4 * n), i(4 * n, 7);
  for (uint32_t k = 0; k < n; ++k) {
    v[k] = 100;
    v[n + k] = 30;
    v[2 * n + k] = -130;
    v[3 * n + k] = 55;
  }
  ASSERT_GT(device_context_input(&s.context, v.data(), 4 * n, i.data(), 4 * n), 0);
  // The buffers are changed in place: 100 - 30 = 70, 30 - (-130) = 160 and -130 - 100 = -230. The
  // fourth voltage and the fourth current are cleared.
  EXPECT_EQ(v[17], 70);
  EXPECT_EQ(v[n + 17], 160);
  EXPECT_EQ(v[2 * n + 17], -230);
  EXPECT_EQ(v[3 * n + 17], 0);
  EXPECT_EQ(i[3 * n + 17], 0);
}

TEST(Kx310Config, MissingRecordOrContextChangesNothing) {
  Configured s;
  kx310_config_init(&s.config);
  // All three values differ from the initial state, so even a partly applied record would show up
  // below.
  const std::vector<uint32_t> p = Parameters(34, 60, 1);
  EXPECT_EQ(kx310_config_dc(&s.config, nullptr, &s.context), CALVEX_EINVAL);
  EXPECT_EQ(kx310_config_dc(&s.config, p.data(), nullptr), CALVEX_EINVAL);
  EXPECT_EQ(s.context.pq_contexts[0].wiring_type, 7u);
  EXPECT_EQ(s.context.preprocessors, nullptr);
  EXPECT_EQ(s.config.context, nullptr);
  EXPECT_FLOAT_EQ(s.config.integral.sample_rate, 25600.0f);
}

TEST(Kx310Config, ReconfiguringMovesTheChainAndDestroyDetachesIt) {
  Configured a;
  Configured b;
  kx310_config *config = kx310_config_obj_get();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(kx310_config_obj_get(), config);
  kx310_config_init(config);
  const std::vector<uint32_t> p = Parameters(1, 50, 1);
  ASSERT_EQ(kx310_config_dc(config, p.data(), &a.context), CALVEX_OK);
  ASSERT_EQ(a.context.preprocessors, &config->wiring_type.head);
  // A node has one owner and one successor, so the chain can serve only one context: configuring b
  // must first detach it from a.
  ASSERT_EQ(kx310_config_dc(config, p.data(), &b.context), CALVEX_OK);
  EXPECT_EQ(a.context.preprocessors, nullptr);
  EXPECT_EQ(b.context.preprocessors, &config->wiring_type.head);
  EXPECT_EQ(config->integral.head.owner, &b.context);

  // The object is shared and outlives both contexts, so it has to let go of them before they are
  // destroyed.
  kx310_config_destroy(config);
  EXPECT_EQ(b.context.preprocessors, nullptr);
  EXPECT_EQ(config->wiring_type.head.owner, nullptr);
  EXPECT_EQ(config->wiring_type.head.run, nullptr);
  EXPECT_EQ(config->integral.head.owner, nullptr);
  EXPECT_EQ(config->dc_removal.head.owner, nullptr);
  // Leaves the shared object initialised for whoever fetches it next.
  kx310_config_init(config);
}

}  // namespace
