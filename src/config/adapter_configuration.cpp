/*
 * Resets the configuration to its declared defaults by assigning a freshly built record.
 */
#include "config/adapter_configuration.h"

namespace bp {

void ResetConfiguration(AdapterConfiguration& config) {
    config = AdapterConfiguration{};
}

}  // namespace bp
