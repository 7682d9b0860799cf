/*
 * The one pending configuration that ValidateForm fills and BuildConfiguration encodes.
 */
#include "dialog/configuration/pending_configuration.h"

PendingConfiguration g_pendingConfig;
