/*
 * Calvex instrument configuration: prepares a device context for the KX310 model from the model's
 * parameter record (wiring type of the first measurement point, preprocessor chain). The library
 * holds one configuration object; destroy it before the device context it configured.
 */
#include "calvex.h" /* before the guard: calvex.h includes this header at its end */

#ifndef CALVEX_CONFIG_H
#define CALVEX_CONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Words of the model's parameter record that are read; the record holds at least 159 words. */
enum {
  KX310_PARAM_WIRING_CODE = 3,
  KX310_PARAM_NOMINAL_FREQUENCY = 9, /* Hz */
  KX310_PARAM_DC_REMOVAL = 158,      /* non-zero: on */
  KX310_PARAM_WORDS = 159
};

typedef struct kx310_config {
  uint32_t chain_head_selector; /* 0: the chain starts at the wiring-type preprocessor */
  device_context *context;      /* configured last, or null */
  wiring_type_preprocessor wiring_type;
  integral_preprocessor integral;
  dc_removal_preprocessor dc_removal;
  uint32_t window_size; /* 5120 at 50 Hz, 6144 at 60 Hz */
} kx310_config;

/* The library's configuration object. */
CALVEX_API kx310_config *kx310_config_obj_get(void);
CALVEX_API void kx310_config_init(kx310_config *config);
/* Configures the context: wiring type of its first measurement point from the wiring code (1, 2,
 * 17, 33, 34, 35, 49, 50 -> 0 .. 7; other codes keep it), integration rate by the nominal frequency
 * (50 or 60 Hz), and installs the chain: the wiring-type preprocessor, followed by the integral
 * preprocessor when DC removal is on. A chain of this object installed in another context is
 * detached first. CALVEX_EINVAL (nothing changed) for a null record or context. */
CALVEX_API int kx310_config_dc(kx310_config *config, const uint32_t *parameters, device_context *context);
CALVEX_API void kx310_config_destroy(kx310_config *config);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_CONFIG_H */
