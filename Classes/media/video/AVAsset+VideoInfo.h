#pragma once

#include "Platform/Media/VideoProbe.h"

#include <QSize>
#include <QString>

#include <optional>

// What the screens read from a movie's first video track: its stored size and the code of the turn that shows
// it upright.
namespace AVAsset_VideoInfo {

// 0: a half turn, 1: upright, 2: a quarter turn clockwise, 3: a quarter turn anticlockwise. Any other turn
// reads as 0 here; the export itself keeps such a track as it is given (it applies the probed turn).
[[nodiscard]] int videoOrientationInfo(const std::optional<media::VideoInfo>& info);
// (0, 0) without a video track.
[[nodiscard]] QSize videoSizeInfo(const std::optional<media::VideoInfo>& info);

// A file's first video track, or nothing when it cannot be read.
[[nodiscard]] std::optional<media::VideoInfo> probe(const QString& path);

}  // namespace AVAsset_VideoInfo
