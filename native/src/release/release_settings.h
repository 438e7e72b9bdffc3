#pragma once
// What the program is built as: its version, and where and with which key the
// updater looks for the next release. Fixed by the build settings (one small
// object of its own, so a build that differs only in these links the rest of
// another build unchanged); nothing at run time can change them.

namespace wempo::release {

// A semantic version, the project's unless the build names another.
const char* version();
// The updater's HTTPS endpoint, ending in /latest.json.
const char* update_endpoint();
// Base64 of the minisign public key file that release downloads are signed with.
const char* update_public_key();
// A PEM certificate authority the updater trusts besides the system's; empty
// in a release build.
const char* update_extra_ca_pem();

}  // namespace wempo::release
