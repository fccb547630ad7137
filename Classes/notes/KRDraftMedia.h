#pragma once

#include "Classes/DB/rows/KRDraft.h"

#include "Platform/UI/Photos/Asset.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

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
// The local files a note's resources name.
[[nodiscard]] QStringList pathsOfResources(const QJsonValue& resource);
// The "resource" texts of the drafts of every account's store on this phone (accounts share the folder, and a
// picture copy is named by its bytes); empty when a store cannot say.
[[nodiscard]] std::optional<QStringList> draftResourcesOfEveryStore();
// Removes those of the paths that lie in the folder and that no stored draft (of any account) and no post on its
// way names.
void removeUnreferenced(const QStringList& paths);

// A note on its way to the service, kept as its draft row until the service has it, so that a program that
// dies meanwhile finds it in the drafts box. While it travels its row stays out of the box (posting it a second
// time would post it twice) and the files it names stay on disk; posted, those files go once the last holder
// (the post, or a cache copy still reading them) lets go. Made and ended on the main thread; the last holder
// may let go anywhere.
class Sending final {
 public:
  Sending(QJsonValue draftId, QStringList paths);
  ~Sending();
  Sending(const Sending&) = delete;
  Sending& operator=(const Sending&) = delete;
  // The row shows in the box again (it failed) or was deleted (posted); only a posted note's files are let go.
  void end(bool posted);

 private:
  QJsonValue draftId_;
  QStringList paths_;
  bool travelling_ = true;
  bool posted_ = false;
};

// Whether the draft row belongs to a post on its way in this run.
[[nodiscard]] bool isSending(const QJsonValue& draftId);
// Whether the row is marked as on its way (its "sending"), by this run or by one that ended before the answer.
[[nodiscard]] bool isMarkedSending(const KRDraft& row);
// The rows marked as on their way that no post of this run carries: the program ended, or the couple signed out,
// before the service answered. The service may have their notes.
[[nodiscard]] std::vector<std::shared_ptr<KRDraft>> leftOnTheirWay();
// The files of every post on its way.
[[nodiscard]] QStringList sendingFiles();
// The drafts the box lists and counts, newest save first: the stored rows without those marked as on their way.
[[nodiscard]] std::vector<std::shared_ptr<KRDraft>> boxDrafts();

}  // namespace KRDraftMedia
