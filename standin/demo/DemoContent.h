#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace standin {

class CloudStore;
class CommunityService;
class Database;

// The demo couple's life of a few weeks, counted back from the day it is seeded: notes of every kind with
// their pictures, voice and video, comments, anniversaries, date plans in each state, a QR note, and their
// community trees and buds with pictures. Their media live in the cloud store's memory (only uploads are kept in a
// folder), so they are put there again on every start and the stored addresses follow the store's hosts.
namespace demo_content {

struct Ids {
  qint64 loversId = 0;
  qint64 maleId = 0;
  qint64 femaleId = 0;
  qint64 communityMan = 0;
  qint64 communityWoman = 0;
};

// Object keys on the cloud store, in the note bucket unless named community.
inline const QStringList kPictureKeys{
    QStringLiteral("demo/p01.jpg"), QStringLiteral("demo/p02.jpg"), QStringLiteral("demo/p03.jpg"),
    QStringLiteral("demo/p04.jpg"), QStringLiteral("demo/p05.jpg"), QStringLiteral("demo/p06.jpg"),
    QStringLiteral("demo/p07.jpg"), QStringLiteral("demo/p08.jpg"), QStringLiteral("demo/p09.jpg"),
    QStringLiteral("demo/p10.jpg"), QStringLiteral("demo/p11.jpg"), QStringLiteral("demo/p12.jpg")};
inline const QString kVoiceKey = QStringLiteral("demo/voice.m4a");
inline const QString kVideoKey = QStringLiteral("demo/video.mp4");
inline const QStringList kCommunityPictureKeys{QStringLiteral("demo/c01.jpg"), QStringLiteral("demo/c02.jpg"),
                                               QStringLiteral("demo/c03.jpg"), QStringLiteral("banner/1.jpg"),
                                               QStringLiteral("banner/2.jpg")};
// In the community bucket: the groves' head pictures (groves 1 to 3), and the users' pictures: the demo man's,
// the demo woman's and the two gardeners' (community users 1 and 2).
inline const QStringList kGroveKeys{QStringLiteral("grove/1.jpg"), QStringLiteral("grove/2.jpg"),
                                    QStringLiteral("grove/3.jpg")};
inline const QStringList kCommunityAvatarKeys{QStringLiteral("avatar/him.jpg"), QStringLiteral("avatar/her.jpg"),
                                              QStringLiteral("avatar/gardener-1.jpg"),
                                              QStringLiteral("avatar/gardener-2.jpg")};
// The partners' pictures (his, hers) and the couple's photo on the feed's cover.
inline const QStringList kAvatarKeys{QStringLiteral("demo/avatar-him.jpg"), QStringLiteral("demo/avatar-her.jpg")};
inline const QString kGroupPhotoKey = QStringLiteral("demo/together.jpg");
// The picture of the social platforms' demo user, whom a social sign-up starts from.
inline const QString kSocialHeadKey = QStringLiteral("demo/social-head.jpg");
constexpr int kAvatarSide = 300;
constexpr int kPictureWidth = 960;
constexpr int kPictureHeight = 720;
constexpr int kVideoSide = 480;
constexpr int kVideoSeconds = 4;
constexpr int kVoiceSeconds = 6;
// The QR note the man wrote, and the printed codes of a clip.
inline const QString kQRNoteCode = QStringLiteral("demo520");

// Puts every demo medium on the store; false with the reason when one could not be made.
bool putMedia(CloudStore& store, QString* error);
// The couple's records, counted back from the day of `now` and none later than `now`; once, on the run that
// makes the couple.
void seedCouple(Database& couple, const Ids& ids, const QString& noteHost, const QDateTime& now);
void seedCommunity(Database& community, const Ids& ids, const QString& communityHost, qint64 nowSeconds);
// The hosts the records were seeded with become this run's: the rows keep their addresses in their bodies.
void moveHosts(Database& couple, Database& community, qint64 loversId, const QString& noteHost,
               const QString& communityHost);

}  // namespace demo_content
}  // namespace standin
