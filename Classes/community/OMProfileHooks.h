#pragma once

struct KRLinkTarget;

// Installs the community screens of this folder that other screens reach through hooks: the profile, the
// notification centre and planting (a phone or a tablet layout by the device's model); and the message centre's
// fetch of the community's messages.
namespace OMProfileHooks {

void install();
// Opens an appeal link's screen on top of what is shown; false for any other target.
bool openAppeal(const KRLinkTarget& target);

}  // namespace OMProfileHooks
