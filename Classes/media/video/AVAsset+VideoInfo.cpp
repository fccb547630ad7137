/*
 * Reduces a probed rotation to an orientation code, with neutral values when there is no video
 * track.
 */
#include "Classes/media/video/AVAsset+VideoInfo.h"

namespace AVAsset_VideoInfo {

int videoOrientationInfo(const std::optional<media::VideoInfo>& info) {
  if (!info) return 0;
  // The remainder keeps its sign, so 360 is added: -90 becomes 270, code 3.
  switch (((info->rotation % 360) + 360) % 360) {
    case 0:
      return 1;
    case 90:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

QSize videoSizeInfo(const std::optional<media::VideoInfo>& info) { return info ? info->naturalSize : QSize(0, 0); }

std::optional<media::VideoInfo> probe(const QString& path) {
  fnd::Error error;
  return media::VideoProbe::probeFile(path, &error);
}

}  // namespace AVAsset_VideoInfo
