/*
 * Each accessor hands back a text fixed at build time by macros from the two included build
 * headers; nothing here computes or changes it.
 */
#include "release/release_settings.h"

#include "release/build_version.h"
#include "release/update_settings.h"

namespace wempo::release {

const char* version() { return WEMPO_VERSION_TEXT; }
const char* update_endpoint() { return WEMPO_UPDATE_ENDPOINT_TEXT; }
const char* update_public_key() { return WEMPO_UPDATE_PUBLIC_KEY_TEXT; }
const char* update_extra_ca_pem() { return WEMPO_UPDATE_EXTRA_CA_PEM; }

}  // namespace wempo::release
