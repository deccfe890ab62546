// Instrument configuration of a device context for the KX310 model.
#include "calvex.h"
#include "preprocessor_chain.h"

namespace {

kx310_config g_Config;

struct WiringCode {
  uint32_t code;
  uint32_t type;
};

const WiringCode kWiringCodes[] = {{1, 0}, {2, 1}, {17, 2}, {33, 3}, {34, 4}, {35, 5}, {49, 6}, {50, 7}};

// Leaves window_size alone, so a set-up keeps the earlier size unless its frequency case assigns
// one.
void SetUpPreprocessors(kx310_config *config) {
  preproccessor_wiring_type_init(&config->wiring_type);
  preproccessor_integral_init(&config->integral);
  calvex::dc_removal_preprocessor_init(&config->dc_removal);
  config->chain_head_selector = 0;
  config->context = nullptr;
}

}  // namespace

extern "C" {

kx310_config *kx310_config_obj_get(void) { return &g_Config; }

void kx310_config_init(kx310_config *config) { SetUpPreprocessors(config); }

// The config must be zeroed or initialised before the first call, because the head's owner is read
// before anything is set. A static object such as g_Config meets this from the start.
int kx310_config_dc(kx310_config *config, const uint32_t *parameters, device_context *context) {
  if (parameters == nullptr || context == nullptr) return CALVEX_EINVAL;
  // The chain head's owner is cleared whenever its context drops the chain or is destroyed.
  if (config->wiring_type.head.owner != nullptr) device_context_del_preproccessor(config->wiring_type.head.owner);
  // Re-initialising has to wait until the old context has let go of the chain, since its nodes are
  // embedded in this config.
  SetUpPreprocessors(config);

  pq_context *first = context->pq_count > 0 ? &context->pq_contexts[0] : nullptr;
  const uint32_t code = parameters[KX310_PARAM_WIRING_CODE];
  for (const WiringCode &w : kWiringCodes)
    if (w.code == code && first != nullptr) pq_context_set_wiring_type(first, w.type);

  config->context = context;
  config->dc_removal.head.owner = context;
  // The type is read back from the first measurement point after the table search, so an unlisted
  // code keeps the type that point already had.
  if (first != nullptr) preproccessor_wiring_type_set(&config->wiring_type, first->wiring_type);

  // In both cases window_size is one fifth of the first value given to the integral stage: 5120 of
  // 25600 and 6144 of 30720. Any other frequency keeps that stage as initialised.
  switch (parameters[KX310_PARAM_NOMINAL_FREQUENCY]) {
    case 50:
      preproccessor_integral_set(&config->integral, 25600.0f, 1.0f);
      config->window_size = 5120;
      break;
    case 60:
      preproccessor_integral_set(&config->integral, 30720.0f, 1.0f);
      config->window_size = 6144;
      break;
    default: break;
  }

  if (parameters[KX310_PARAM_DC_REMOVAL] != 0) {
    calvex::preprocessor_append(&config->dc_removal.head, &config->wiring_type.head);
    calvex::preprocessor_append(&config->wiring_type.head, &config->integral.head);
  }
  return device_context_add_preproccessor(context, &config->wiring_type.head);
}

void kx310_config_destroy(kx310_config *config) {
  preproccessor_wiring_type_destroy(&config->wiring_type.head);
  preproccessor_integral_destroy(&config->integral.head);
  preproccessor_integral_destroy(&config->dc_removal.head);
  if (config->context != nullptr) device_context_del_preproccessor(config->context);
}

}  // extern "C"
