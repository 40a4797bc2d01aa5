/*
 * Finds the embedded launcher through its resource id on each call.
 */
#include "payload/launcher/launcher_payload.h"

#include "assets/resource_ids.h"
#include "platform/resources.h"

std::span<const unsigned char> LauncherPayload() { return ResourceBytes(IDR_LAUNCHER_PAYLOAD); }
