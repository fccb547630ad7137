#pragma once

// Kind of a media file that is uploaded or downloaded.
enum KRMediaType {
  KRMediaTypeImage = 1,
  KRMediaTypeAudio = 2,
  KRMediaTypeVideo = 4,
  KRMediaTypeAny = 7,
  KRMediaTypeOther = 256,
};
