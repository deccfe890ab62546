// Preprocessor chain building used by the instrument configuration of a device context.
#pragma once

#include "calvex.h"

namespace calvex {

// Head cleared and enabled, DC-removal run hook set.
void dc_removal_preprocessor_init(dc_removal_preprocessor *node);
// Appends node behind the last node of the chain; it takes the owner of the chain's first node.
void preprocessor_append(preprocessor_node *first, preprocessor_node *node);

}  // namespace calvex
