#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QJsonValue;

// The local caches the personalisation page measures and empties: the temporary directory, the resource
// directory and the drafts' media folder. Files that a draft of any account's store on the phone or a post on its
// way still names (its resources' "localPath") are spared, with the folders that lead to them, so a draft keeps
// its pictures, voice and video whoever signs in next.
class KRCacheSweeper final {
 public:
  KRCacheSweeper() = delete;

  // tmp/, Documents/resource and Documents/draftmedia.
  [[nodiscard]] static QStringList sweptFolders();
  // Every "localPath" text found anywhere in the value, cleaned to an absolute path.
  static void collectLocalPaths(const QJsonValue& value, QSet<QString>& into);
  // The files the drafts of every store and the posts on their way name; every file of the drafts' media folder
  // when a store cannot say.
  [[nodiscard]] static QSet<QString> draftFiles();
  // Bytes of the regular files under the folders; links are not followed and unreadable entries count 0.
  [[nodiscard]] static qint64 sizeOfFolders(const QStringList& folders);
  // Takes each entry out of the folder (files and folders alike) except the spared files, and deletes them in
  // the background; failures are ignored.
  static void emptyFolder(const QString& folder, const QSet<QString>& spared);
};
