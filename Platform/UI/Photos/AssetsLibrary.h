#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Drawing/ImageOrientation.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Asset;
class AssetsGroup;

// The platform's answer to "may this program read the photos"; the codes are the platform's.
enum class PhotoAuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The device's photo library. This machine has none, so it lives in a folder of the sandbox
// (Library/PhotoLibrary): the media files and an index of assets and groups, written atomically, so whatever
// the program saves is there after a restart. Every library object sees the same library.
//
// Every answer (groups, an asset looked up, a write finished, a failure) arrives on the main run loop, never
// inside the call. While access is denied or restricted, each call answers through its failure block (or the
// write completion) with the access error.
class AssetsLibrary final {
 public:
  // Group type bits.
  static constexpr unsigned kGroupLibrary = 1;
  static constexpr unsigned kGroupAlbum = 2;
  static constexpr unsigned kGroupEvent = 4;
  static constexpr unsigned kGroupFaces = 8;
  static constexpr unsigned kGroupSavedPhotos = 16;
  static constexpr unsigned kGroupPhotoStream = 32;
  static constexpr unsigned kGroupAll = 0xFFFFFFFFu;

  static inline const QString kErrorDomain = QStringLiteral("ALAssetsLibraryErrorDomain");
  static constexpr long long kUnknownError = -1;
  static constexpr long long kWriteFailedError = -3301;
  static constexpr long long kWriteInvalidDataError = -3303;
  static constexpr long long kAccessUserDeniedError = -3311;
  static constexpr long long kAccessGloballyDeniedError = -3312;

  // Once per group, then once with null at the end; setting `stop` ends the enumeration at once, without the
  // closing call.
  using GroupsBlock = std::function<void(const std::shared_ptr<AssetsGroup>& group, bool& stop)>;
  using GroupBlock = std::function<void(const std::shared_ptr<AssetsGroup>& group)>;
  // Null when there is no asset at that URL.
  using AssetBlock = std::function<void(const std::shared_ptr<Asset>& asset)>;
  using FailureBlock = std::function<void(const fnd::Error& error)>;
  // The new asset's URL, or the error.
  using WriteCompletion =
      std::function<void(const std::optional<fnd::URL>& assetURL, const std::optional<fnd::Error>& error)>;

  [[nodiscard]] static PhotoAuthorizationStatus authorizationStatus();
  // The script: the user's decision. Granted unless a test says otherwise; an undetermined status becomes
  // granted at the first use, as a user who is asked and allows.
  static void setAuthorizationStatus(PhotoAuthorizationStatus status);
  // Grants access again and forgets what was read from disk, so the next use reads it as after a restart.
  static void resetForTests();

  // The groups whose type has a bit in `types`: the saved photos first, then the others in the order they
  // were made.
  void enumerateGroupsWithTypes(unsigned types, GroupsBlock block, FailureBlock failure) const;
  // The asset an asset URL names. Only the library's own URLs are looked up; anything else (another scheme,
  // an unknown or malformed id, a mismatched extension) answers null. The file is found through the index,
  // never through the URL's text.
  void assetForURL(const fnd::URL& url, AssetBlock result, FailureBlock failure) const;
  // The program's album of that exact name, made when there is none.
  void findOrCreateAlbum(const QString& name, GroupBlock result, FailureBlock failure) const;

  // Writes the bitmap as stored, tagged with the orientation that stands it upright, into the saved photos.
  void writeImageToSavedPhotosAlbum(const QImage& bitmap, ImageOrientation orientation,
                                    WriteCompletion completion) const;
  // Copies a video file into the saved photos. Its length and upright picture size are not read here (the
  // media layer decodes video); the caller gives them.
  void writeVideoAtPathToSavedPhotosAlbum(const QString& path, WriteCompletion completion,
                                          double durationSeconds = 0, QSize pixelSize = {}) const;

  // For tests: a group of a kind the program cannot make (library, event, faces, photo stream), holding
  // the given assets.
  static std::shared_ptr<AssetsGroup> addGroupForTests(unsigned type, const QString& name,
                                                       const std::vector<std::shared_ptr<Asset>>& assets);
  // The library's folder under the current sandbox.
  [[nodiscard]] static QString libraryPath();
};

}  // namespace ui
