#pragma once

// Kinds of media that travel to and from the cloud store.
enum KRMediaType : int {
  KRMediaTypeImage = 1,
  KRMediaTypeAudio = 2,
  KRMediaTypeVideo = 4,
  KRMediaTypeAll = 7,
  KRMediaTypeOther = 256,
};
