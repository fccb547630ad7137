#pragma once

#include "Platform/UI/Photos/Asset.h"

#include <QString>
#include <QStringList>

#include <memory>

// The files a draft's media point to: picture copies, voice and video. They live in Documents/draftmedia, not in
// the temporary folder, so clearing the cache never takes a draft's media away.
namespace KRDraftMedia {

[[nodiscard]] QString folder();
// The JPEG copy of a picked picture: named after a digest of the picture file's bytes (with "HD" before it for
// HD copies), so two photos that share a file name never stand in for each other.
[[nodiscard]] QString pictureCopyPath(const ui::Asset& asset, bool hd);
// Moves a finished recording into the folder under a new unique name with the extension; the new path, or the
// old one when the move failed (the recording is then still where it was).
[[nodiscard]] QString adopt(const QString& path, const QString& extension);
// The local files a draft row's resource text names.
[[nodiscard]] QStringList pathsOfDraftResource(const QString& resourceText);
// Removes those of the paths that lie in the folder and that no stored draft names any more.
void removeUnreferenced(const QStringList& paths);

}  // namespace KRDraftMedia
