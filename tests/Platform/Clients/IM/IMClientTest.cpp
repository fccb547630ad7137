// Two clients and one real chat server (prosody, shared by the suite) in one process.

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMMessageCodec.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/Microphone.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Sandbox.h"
#include "tests/standin/chat/ChatServer.h"
#include "tests/support/TestCase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <set>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strophe.h>

namespace {

using clients::IMClient;
using clients::IMClientDelegate;
using clients::IMDeliveryState;
using clients::IMErrorCode;
using clients::IMMessage;
using clients::IMMessageCodec;

const QString kPassword = QStringLiteral("secret-1");

// Everything a client reported, in order.
struct Recorder final : IMClientDelegate {
  QStringList events;
  Messages received;
  Messages commands;
  std::vector<Messages> offline;
  std::vector<Messages> offlineCommands;
  std::vector<clients::IMReceipt> delivered;
  std::vector<clients::IMReceipt> read;
  std::vector<std::pair<Message, OptionalError>> sent;

  void didConnectionStateChanged(clients::IMConnectionState s) override {
    events << (s == clients::IMConnectionState::Connected ? "connected" : "disconnected");
  }
  void willAutoReconnect() override { events << "willReconnect"; }
  void didAutoReconnectFinished(const OptionalError& e) override { events << (e ? "reconnectFailed" : "reconnected"); }
  void didSendMessage(const Message& m, const OptionalError& e) override { sent.emplace_back(m, e); }
  void didReceiveMessage(const Message& m) override {
    events << "message";
    received.push_back(m);
  }
  void didReceiveCmdMessage(const Message& m) override {
    events << "command";
    commands.push_back(m);
  }
  void willReceiveOfflineMessages() override { events << "willOffline"; }
  void didFinishedReceiveOfflineMessages(const Messages& m) override {
    events << "offline";
    offline.push_back(m);
  }
  void didFinishedReceiveOfflineCmdMessages(const Messages& m) override { offlineCommands.push_back(m); }
  void didReceiveHasReadResponse(const clients::IMReceipt& r) override { read.push_back(r); }
  void didReceiveHasDeliveredResponse(const clients::IMReceipt& r) override { delivered.push_back(r); }
};

std::shared_ptr<IMMessage> textMessage(const QString& to, const QString& text) {
  return std::make_shared<IMMessage>(to, IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(text)});
}

QByteArray bodiesText(const IMMessage& m) {
  return fnd::Json::write(IMMessageCodec::bodiesToJson(m.messageBodies(), IMMessageCodec::Paths::Remote));
}

class IMClientTest : public korrintest::TestCase {
 protected:
  static void SetUpTestSuite() { server_.start(); }
  static void TearDownTestSuite() { server_.stop(); }

  // A fresh account for each call, so no test sees another's offline messages.
  static QString newUser() {
    static int next = 0;
    const QString name = QStringLiteral("%1").arg(10000 + ++next);
    EXPECT_TRUE(server_->registerAccount(name, kPassword));
    return name;
  }

  static IMClient::Server serverInfo() { return server_.address(); }

  struct Party {
    std::shared_ptr<IMClient> client;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    QString user;
  };

  static std::optional<fnd::Error> login(Party& p, const QString& password = kPassword) {
    bool done = false;
    std::optional<fnd::Error> result;
    p.client->login(p.user, password, [&](const std::optional<fnd::Error>& e) {
      done = true;
      result = e;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
    return result;
  }

  // Logged in, with the server's offline hand-over finished.
  Party online(const QString& user = {}) {
    Party p;
    p.client = IMClient::create(serverInfo());
    p.user = user.isEmpty() ? newUser() : user;
    p.client->addDelegate(p.recorder);
    EXPECT_FALSE(login(p).has_value());
    EXPECT_TRUE(runUntil([&] { return !p.recorder->offline.empty(); }));
    return p;
  }

  static void logoff(Party& p) {
    bool done = false;
    p.client->logoff(false, [&](const auto&) { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
  }

  static std::optional<fnd::Error> sendAndWait(Party& from, const std::shared_ptr<IMMessage>& m,
                                               bool resend = false) {
    bool done = false;
    std::optional<fnd::Error> result;
    auto completion = [&](const auto&, const std::optional<fnd::Error>& e) {
      done = true;
      result = e;
    };
    if (resend) {
      from.client->asyncResendMessage(m, completion);
    } else {
      from.client->asyncSendMessage(m, completion);
    }
    EXPECT_TRUE(runUntil([&] { return done; }));
    return result;
  }

  inline static standin_test::ChatServer server_;
};

std::vector<std::shared_ptr<IMMessage>> everyKind(const QString& to) {
  auto image = std::make_shared<clients::IMImageMessageBody>();
  image->setDisplayName(QStringLiteral("photo.jpg"));
  image->setRemotePath(QStringLiteral("http://127.0.0.1/files/a.jpg"));
  image->setThumbnailRemotePath(QStringLiteral("http://127.0.0.1/files/a-thumb.jpg"));
  image->setSize(QSizeF(640, 480));
  image->setThumbnailSize(QSizeF(120, 90));
  image->setLocalPath(QStringLiteral("/only/on/this/phone.jpg"));
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setDisplayName(QStringLiteral("voice.amr"));
  voice->setRemotePath(QStringLiteral("http://127.0.0.1/files/v.amr"));
  voice->setDuration(7);
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setDisplayName(QStringLiteral("clip.mp4"));
  video->setRemotePath(QStringLiteral("http://127.0.0.1/files/c.mp4"));
  video->setThumbnailRemotePath(QStringLiteral("http://127.0.0.1/files/c.jpg"));
  video->setSize(QSizeF(480, 480));
  video->setDuration(12);
  auto file = std::make_shared<clients::IMFileMessageBody>();
  file->setDisplayName(QStringLiteral("plan.pdf"));
  file->setRemotePath(QStringLiteral("http://127.0.0.1/files/p.pdf"));
  const QString text = QStringLiteral("<b>&amp; \"quoted\" 'single' ]]> 😀 情侣 \x01 tab\tend");
  IMMessage::Bodies kinds[] = {
      {std::make_shared<clients::IMTextMessageBody>(text)},
      {image},
      {voice},
      {video},
      {std::make_shared<clients::IMLocationMessageBody>(31.2304, 121.4737, QStringLiteral("上海 <home> & \"garden\""))},
      {file},
      {std::make_shared<clients::IMCommandMessageBody>(QStringLiteral("heartCommand"))},
  };
  std::vector<std::shared_ptr<IMMessage>> out;
  int n = 0;
  for (auto& bodies : kinds) {
    auto m = std::make_shared<IMMessage>(to, bodies);
    QJsonObject content{{QStringLiteral("time"), QJsonValue(qint64(1700000000123))},
                        {QStringLiteral("status"), 1},
                        {QStringLiteral("title"), QStringLiteral("<dinner> & \"movie\" 🎬")}};
    m->setExt(QJsonObject{{QStringLiteral("type"), 2},
                          {QStringLiteral("n"), ++n},
                          {QStringLiteral("big"), QJsonValue(qint64(9007199254740993))},
                          {QStringLiteral("list"), QJsonArray{1, QStringLiteral("two"), QJsonValue::Null, true}},
                          {QStringLiteral("content"), content}});
    out.push_back(m);
  }
  // A message without ext stays without; an empty ext stays an empty ext.
  out.push_back(textMessage(to, QStringLiteral("no ext")));
  auto empty = textMessage(to, QStringLiteral("empty ext"));
  empty->setExt(QJsonObject{});
  out.push_back(empty);
  return out;
}

TEST_F(IMClientTest, EveryBodyKindAndExtReachTheOtherSideUnchanged) {
  Party a = online();
  Party b = online();
  const auto sent = everyKind(b.user);
  for (const auto& m : sent) {
    a.client->asyncSendMessage(m);
  }
  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() + b.recorder->commands.size() == sent.size(); }));

  std::vector<std::shared_ptr<IMMessage>> got = b.recorder->received;
  got.insert(got.begin() + 6, b.recorder->commands.begin(), b.recorder->commands.end());
  ASSERT_EQ(b.recorder->commands.size(), 1u);
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->messageId(), sent[i]->messageId());
    EXPECT_EQ(got[i]->from(), a.user);
    EXPECT_EQ(got[i]->to(), b.user);
    EXPECT_EQ(got[i]->conversationChatter(), a.user);
    EXPECT_EQ(got[i]->timestamp(), sent[i]->timestamp());
    EXPECT_EQ(bodiesText(*got[i]), bodiesText(*sent[i]));
    EXPECT_EQ(got[i]->ext(), sent[i]->ext());
  }
  // Local paths never leave the phone.
  const auto image = std::dynamic_pointer_cast<clients::IMImageMessageBody>(got[1]->firstBody());
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->localPath().isEmpty());
  // The 64-bit number kept every digit.
  EXPECT_EQ(got[0]->ext()->value(QStringLiteral("big")).toInteger(), 9007199254740993LL);

  // Stored on both phones, commands on neither; the receiver's copies count as unread.
  const auto store = b.client->messageStore();
  EXPECT_EQ(b.client->conversationForChatter(a.user)->unreadMessagesCount(), static_cast<int>(sent.size()) - 1);
  EXPECT_FALSE(store->contains(sent[6]->messageId()));
  EXPECT_FALSE(a.client->messageStore()->contains(sent[6]->messageId()));
  const auto stored = store->message(sent[0]->messageId());
  ASSERT_TRUE(stored);
  EXPECT_EQ(bodiesText(*stored), bodiesText(*sent[0]));
  EXPECT_EQ(stored->ext(), sent[0]->ext());
  EXPECT_EQ(a.client->conversationForChatter(b.user)->unreadMessagesCount(), 0);
}

TEST_F(IMClientTest, OfflineMessagesArriveAfterLoginInOrderAndOnlyOnce) {
  Party a = online();
  const QString bUser = newUser();
  std::vector<std::shared_ptr<IMMessage>> sent;
  for (int i = 0; i < 3; ++i) {
    sent.push_back(textMessage(bUser, QStringLiteral("while away %1").arg(i)));
    EXPECT_FALSE(sendAndWait(a, sent.back()).has_value());
    EXPECT_EQ(sent.back()->deliveryState(), IMDeliveryState::Delivered);
    advance(1);
  }
  auto command = std::make_shared<IMMessage>(
      bUser, IMMessage::Bodies{std::make_shared<clients::IMCommandMessageBody>(QStringLiteral("datingCommand"))});
  EXPECT_FALSE(sendAndWait(a, command).has_value());

  Party b = online(bUser);
  EXPECT_EQ(b.recorder->events, (QStringList{"connected", "willOffline", "offline"}));
  ASSERT_EQ(b.recorder->offline.size(), 1u);
  ASSERT_EQ(b.recorder->offline[0].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.recorder->offline[0][i]->messageId(), sent[i]->messageId());
    EXPECT_EQ(b.recorder->offline[0][i]->timestamp(), sent[i]->timestamp());
  }
  ASSERT_EQ(b.recorder->offlineCommands.size(), 1u);
  ASSERT_EQ(b.recorder->offlineCommands[0].size(), 1u);
  EXPECT_EQ(b.recorder->offlineCommands[0][0]->messageId(), command->messageId());
  EXPECT_TRUE(b.recorder->received.empty());

  // The server handed them over once: a second login finds nothing new.
  logoff(b);
  EXPECT_FALSE(b.client->isLoggedIn());
  b.recorder->offline.clear();
  EXPECT_FALSE(login(b).has_value());
  ASSERT_TRUE(runUntil([&] { return !b.recorder->offline.empty(); }));
  EXPECT_TRUE(b.recorder->offline[0].empty());
  EXPECT_EQ(b.client->conversationForChatter(a.user)->loadNumbersOfMessages(10, 0).size(), 3u);
  // The receipts B sent at the hand-over reach A.
  EXPECT_TRUE(runUntil([&] { return a.recorder->delivered.size() == 3; }));
}

// The sockets of this process connected to the chat server.
std::set<int> socketsTo(quint16 port) {
  std::set<int> out;
  for (const auto& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
    bool ok = false;
    const int fd = name.toInt(&ok);
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (ok && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port) {
      out.insert(fd);
    }
  }
  return out;
}

// A phone that dies while the server hands it messages: the server wrote them into the dead session's connection
// (the phone no longer read it) and does not keep them for a user away. The next login takes them from the
// archive, in the hand-over, once, pages of the archive included; also when a message kept for the user away,
// newer than those, comes first.
TEST_F(IMClientTest, WhatWentToASessionThatDiedComesAtTheNextLoginOnce) {
  Party a = online();
  const auto before = socketsTo(server_.address().port);
  Party b = online();
  std::set<int> own;
  for (int fd : socketsTo(server_.address().port)) {
    if (!before.count(fd)) own.insert(fd);
  }
  ASSERT_EQ(own.size(), 1u);
  const int fd = *own.begin();
  // Taken live, so B's phone knows where it stands in its archive.
  ASSERT_FALSE(sendAndWait(a, textMessage(b.user, QStringLiteral("live"))).has_value());
  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() == 1; }));

  // B stops reading: its client is left a silent socket, the connection is held unread.
  const int held = dup(fd);
  int silent[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, silent), 0);
  ASSERT_EQ(dup2(silent[0], fd), fd);
  std::vector<std::shared_ptr<IMMessage>> lost;
  for (int i = 0; i < 55; ++i) {
    lost.push_back(textMessage(b.user, QStringLiteral("lost %1").arg(i)));
    ASSERT_FALSE(sendAndWait(a, lost.back()).has_value());
  }
  auto command = std::make_shared<IMMessage>(
      b.user, IMMessage::Bodies{std::make_shared<clients::IMCommandMessageBody>(QStringLiteral("datingCommand"))});
  ASSERT_FALSE(sendAndWait(a, command).has_value());
  // The phone dies: what the server wrote goes with its connection.
  runUntil([] { return false; }, 0.3);
  close(held);
  b.client.reset();
  close(silent[0]);
  close(silent[1]);
  runUntil([] { return false; }, 0.3);
  auto kept = textMessage(b.user, QStringLiteral("kept while away"));
  ASSERT_FALSE(sendAndWait(a, kept).has_value());

  Party again = online(b.user);
  ASSERT_EQ(again.recorder->offline.size(), 1u);
  QStringList expected{kept->messageId()};
  for (const auto& m : lost) expected << m->messageId();
  QStringList arrived;
  for (const auto& m : again.recorder->offline[0]) arrived << m->messageId();
  EXPECT_EQ(arrived, expected);
  ASSERT_EQ(again.recorder->offlineCommands.size(), 1u);
  ASSERT_EQ(again.recorder->offlineCommands[0].size(), 1u);
  EXPECT_EQ(again.recorder->offlineCommands[0][0]->messageId(), command->messageId());
  EXPECT_TRUE(again.recorder->received.empty());
  EXPECT_EQ(again.client->conversationForChatter(a.user)->loadNumbersOfMessages(100, 0).size(), lost.size() + 2);

  // Taken once: the login after finds nothing more, and what comes next comes live.
  logoff(again);
  again.recorder->offline.clear();
  again.recorder->offlineCommands.clear();
  ASSERT_FALSE(login(again).has_value());
  ASSERT_TRUE(runUntil([&] { return !again.recorder->offline.empty(); }));
  EXPECT_TRUE(again.recorder->offline[0].empty());
  ASSERT_EQ(again.recorder->offlineCommands.size(), 1u);
  EXPECT_TRUE(again.recorder->offlineCommands[0].empty());
  ASSERT_FALSE(sendAndWait(a, textMessage(b.user, QStringLiteral("after"))).has_value());
  EXPECT_TRUE(runUntil([&] { return again.recorder->received.size() == 1; }));
}

// A phone away longer than the archive keeps messages holds a mark the server no longer knows: it starts again from
// the newest rather than asking in vain at every login.
TEST_F(IMClientTest, AMarkTheArchiveNoLongerHasStartsFromTheNewest) {
  Party a = online();
  Party b = online();
  ASSERT_FALSE(sendAndWait(a, textMessage(b.user, QStringLiteral("seen"))).has_value());
  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() == 1; }));
  logoff(b);
  ASSERT_TRUE(clients::IMMessageStore::open(b.user)->setArchiveMark(QStringLiteral("expired-long-ago")));
  b.recorder->offline.clear();
  ASSERT_FALSE(login(b).has_value());
  ASSERT_TRUE(runUntil([&] { return !b.recorder->offline.empty(); }));
  EXPECT_TRUE(b.recorder->offline[0].empty());
  const QString mark = b.client->messageStore()->archiveMark();
  EXPECT_FALSE(mark.isEmpty());
  EXPECT_NE(mark, QStringLiteral("expired-long-ago"));
}

TEST_F(IMClientTest, DeliveryStatesAndReceipts) {
  Party a = online();
  Party b = online();
  auto m = textMessage(b.user, QStringLiteral("hello"));
  const auto returned = a.client->asyncSendMessage(m);
  EXPECT_EQ(returned, m);
  EXPECT_EQ(m->deliveryState(), IMDeliveryState::Sending);
  EXPECT_EQ(a.client->messageStore()->message(m->messageId())->deliveryState(), IMDeliveryState::Sending);

  ASSERT_TRUE(runUntil([&] { return a.recorder->delivered.size() == 1 && !a.recorder->sent.empty(); }));
  EXPECT_FALSE(a.recorder->sent[0].second.has_value());
  EXPECT_EQ(m->deliveryState(), IMDeliveryState::Delivered);
  EXPECT_EQ(a.recorder->delivered[0].chatId, m->messageId());
  EXPECT_EQ(a.recorder->delivered[0].from, b.user);
  auto mine = a.client->messageStore()->message(m->messageId());
  EXPECT_EQ(mine->deliveryState(), IMDeliveryState::Delivered);
  EXPECT_TRUE(mine->isDeliveredAcked());
  EXPECT_FALSE(mine->isReadAcked());

  ASSERT_EQ(b.recorder->received.size(), 1u);
  // The receiver changes the ext of its copy (an answered invitation) and keeps it.
  const auto copy = b.recorder->received[0];
  copy->setExt(QJsonObject{{QStringLiteral("type"), 2}, {QStringLiteral("content"), QJsonObject{{QStringLiteral("status"), 2}}}});
  EXPECT_TRUE(b.client->updateMessageExtToDB(*copy));
  EXPECT_EQ(b.client->messageStore()->message(m->messageId())->ext(), copy->ext());
  b.client->sendReadAckForMessage(b.recorder->received[0]);
  ASSERT_TRUE(runUntil([&] { return a.recorder->read.size() == 1; }));
  EXPECT_EQ(a.recorder->read[0].chatId, m->messageId());
  EXPECT_TRUE(a.client->messageStore()->message(m->messageId())->isReadAcked());
  EXPECT_TRUE(b.client->messageStore()->message(m->messageId())->isReadAcked());

  // Failures: no such user, a name that is no user, and nobody signed in.
  const std::pair<QString, IMErrorCode> refused[] = {{QStringLiteral("nobody-here"), IMErrorCode::MessageRefused},
                                                     {QStringLiteral("x@evil/res"), IMErrorCode::MessageRefused}};
  for (const auto& [to, code] : refused) {
    SCOPED_TRACE(to.toStdString());
    auto bad = textMessage(to, QStringLiteral("lost"));
    const auto error = sendAndWait(a, bad);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, static_cast<long long>(code));
    EXPECT_EQ(bad->deliveryState(), IMDeliveryState::Failed);
    EXPECT_EQ(a.client->messageStore()->message(bad->messageId())->deliveryState(), IMDeliveryState::Failed);
  }
  logoff(a);
  auto late = textMessage(b.user, QStringLiteral("after sign-off"));
  const auto error = sendAndWait(a, late);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, static_cast<long long>(IMErrorCode::NotLoggedIn));
  EXPECT_EQ(late->deliveryState(), IMDeliveryState::Failed);
}

TEST_F(IMClientTest, LoginErrors) {
  const QString user = newUser();
  struct Case {
    QString user;
    QString password;
    bool reachable;
    bool tls;
    IMErrorCode code;
  };
  const Case cases[] = {
      {user, QStringLiteral("wrong"), true, false, IMErrorCode::AuthenticationFailure},
      {QStringLiteral("no-such-account"), kPassword, true, false, IMErrorCode::AuthenticationFailure},
      {QStringLiteral("a@b/c"), kPassword, true, false, IMErrorCode::AuthenticationFailure},
      {user, kPassword, false, false, IMErrorCode::ServerNotReachable},
      // The default asks for TLS, which this loopback server does not offer: no login in the clear.
      {user, kPassword, true, true, IMErrorCode::ServerNotReachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.toStdString() + " " + c.password.toStdString());
    auto info = serverInfo();
    if (!c.reachable) {
      info.port = 1;  // nothing listens there
    }
    info.requireTls = c.tls;
    Party p;
    p.client = IMClient::create(info);
    p.user = c.user;
    const auto error = login(p, c.password);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, IMClient::kErrorDomain);
    EXPECT_EQ(error->code, static_cast<long long>(c.code));
    EXPECT_FALSE(p.client->isLoggedIn());
    EXPECT_TRUE(p.client->loginInfo().isEmpty());
  }
  Party ok = online(user);
  EXPECT_EQ(ok.client->loginInfo().value(QStringLiteral("username")).toString(), user);
  EXPECT_TRUE(ok.client->isLoggedIn());
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = fnd::Sandbox::temporaryPath() + u'/' + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

TEST_F(IMClientTest, AttachmentsGoThroughTheFileServiceAndComeBackWhole) {
  Party a = online();
  Party b = online();
  QByteArray photo;
  for (int i = 0; i < 300 * 1024; ++i) {
    photo.append(static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3));
  }
  const QByteArray thumb("small thumbnail bytes");
  auto image = std::make_shared<clients::IMImageMessageBody>();
  image->setDisplayName(QStringLiteral("photo 1/../x.jpg"));
  image->setLocalPath(writeFile(QStringLiteral("photo.jpg"), photo));
  image->setThumbnailLocalPath(writeFile(QStringLiteral("thumb.jpg"), thumb));
  auto m = std::make_shared<IMMessage>(b.user, IMMessage::Bodies{image});
  ASSERT_FALSE(sendAndWait(a, m).has_value());
  EXPECT_TRUE(image->remotePath().startsWith(server_->uploadUrlPrefix()));
  EXPECT_TRUE(image->thumbnailRemotePath().startsWith(server_->uploadUrlPrefix()));
  const auto mine = a.client->messageStore()->message(m->messageId());
  EXPECT_EQ(bodiesText(*mine), bodiesText(*m));

  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() == 1; }));
  const auto got = b.recorder->received[0];
  const auto body = std::dynamic_pointer_cast<clients::IMImageMessageBody>(got->firstBody());
  ASSERT_TRUE(body);
  EXPECT_EQ(body->remotePath(), image->remotePath());
  EXPECT_TRUE(body->localPath().isEmpty());

  std::optional<std::optional<fnd::Error>> fetched;
  b.client->asyncFetchMessageAttachments(got, [&](const auto&, const auto& e) { fetched = e; });
  // Read meanwhile: the fetch's record of the files must not take that back.
  b.client->conversationForChatter(a.user)->markAllMessagesAsRead(true);
  ASSERT_TRUE(runUntil([&] { return fetched.has_value(); }));
  EXPECT_FALSE(fetched->has_value());
  EXPECT_EQ(readFile(body->localPath()), photo);
  EXPECT_EQ(readFile(body->thumbnailLocalPath()), thumb);
  // The name the sender chose cannot move the file anywhere else.
  EXPECT_EQ(QFileInfo(body->localPath()).canonicalPath(),
            QFileInfo(fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/") + b.user).canonicalFilePath());
  const auto stored = std::dynamic_pointer_cast<clients::IMImageMessageBody>(
      b.client->messageStore()->message(got->messageId())->firstBody());
  EXPECT_EQ(stored->localPath(), body->localPath());
  EXPECT_EQ(stored->attachmentDownloadStatus(), clients::IMAttachmentDownloadStatus::Succeed);
  EXPECT_EQ(b.client->conversationForChatter(a.user)->unreadMessagesCount(), 0);

  // Addresses a message may name but we never fetch.
  const QString refused[] = {QStringLiteral("file:///etc/passwd"), QStringLiteral("http://127.0.0.1:1/x"),
                             server_->uploadUrlPrefix() + QStringLiteral("file_share/../../etc/passwd"),
                             server_->uploadUrlPrefix() + QStringLiteral("file_share/%2e%2e/x"), QString()};
  for (const auto& url : refused) {
    SCOPED_TRACE(url.toStdString());
    auto voice = std::make_shared<clients::IMVoiceMessageBody>();
    voice->setRemotePath(url);
    auto hostile = std::make_shared<IMMessage>(b.user, IMMessage::Bodies{voice});
    std::optional<std::optional<fnd::Error>> result;
    b.client->asyncFetchMessageAttachments(hostile, [&](const auto&, const auto& e) { result = e; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->code, static_cast<long long>(IMErrorCode::AttachmentRefused));
    EXPECT_TRUE(voice->localPath().isEmpty());
  }

  // A file that is not there fails the send, and nothing reaches the other side.
  auto missing = std::make_shared<clients::IMVoiceMessageBody>();
  missing->setLocalPath(fnd::Sandbox::temporaryPath() + QStringLiteral("/gone.amr"));
  auto lost = std::make_shared<IMMessage>(b.user, IMMessage::Bodies{missing});
  const auto error = sendAndWait(a, lost);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, static_cast<long long>(IMErrorCode::AttachmentUploadFailed));
  EXPECT_EQ(a.client->messageStore()->message(lost->messageId())->deliveryState(), IMDeliveryState::Failed);
}

TEST_F(IMClientTest, ARecordedVoiceReachesThePartnerWhoFetchesAndPlaysIt) {
  auto output = std::make_shared<media::ScriptedAudioOutput>();
  media::AudioOutput::setCurrent(output);
  media::Microphone::shared().setSource(media::Microphone::tone(440, 0.5));
  Party a = online();
  Party b = online();
  const auto& recorder = a.client->deviceManager();
  bool started = false;
  recorder->asyncStartRecordingAudio([&](const auto& e) { started = !e.has_value(); });
  ASSERT_TRUE(runUntil([&] { return started; }));
  advance(2);
  std::shared_ptr<clients::IMVoiceMessageBody> voice;
  recorder->asyncStopRecordingAudio([&](const auto& v, const auto&) { voice = v; });
  ASSERT_TRUE(runUntil([&] { return voice != nullptr; }));
  ASSERT_FALSE(sendAndWait(a, std::make_shared<IMMessage>(b.user, IMMessage::Bodies{voice})).has_value());

  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() == 1; }));
  const auto got = b.recorder->received[0];
  const auto heard = std::dynamic_pointer_cast<clients::IMVoiceMessageBody>(got->firstBody());
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->duration(), 2);
  // Fetched while waiting, as when a chat is saved as a note.
  fnd::Error error;
  ASSERT_TRUE(b.client->fetchMessageAttachments(got, &error)) << error.localizedDescription().toStdString();
  EXPECT_EQ(readFile(heard->localPath()), readFile(voice->localPath()));

  std::optional<std::optional<fnd::Error>> played;
  b.client->deviceManager()->asyncPlayAudio(heard, [&](const auto& e) { played = e; });
  advance(2.1);
  ASSERT_TRUE(runUntil([&] { return played.has_value(); }));
  EXPECT_FALSE(played->has_value());
  ASSERT_EQ(output->played().size(), 1);
  EXPECT_NEAR(output->played()[0].duration(), 2.0, 0.05);

  // A voice whose address is not our file service is not fetched, waited for or not.
  auto stranger = std::make_shared<clients::IMVoiceMessageBody>();
  stranger->setRemotePath(QStringLiteral("http://127.0.0.1:1/voice.amr"));
  EXPECT_FALSE(b.client->fetchMessageAttachments(std::make_shared<IMMessage>(b.user, IMMessage::Bodies{stranger}), &error));
  EXPECT_EQ(error.code, static_cast<long long>(IMErrorCode::AttachmentRefused));
  media::AudioOutput::setCurrent(nullptr);
}

// A peer that writes its own stanzas: what a broken or hostile phone could send.
class RawPeer final {
 public:
  RawPeer(const QString& jid, const QString& password, quint16 port) {
    ctx_ = xmpp_ctx_new(nullptr, nullptr);
    conn_ = xmpp_conn_new(ctx_);
    xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_DISABLE_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    xmpp_conn_set_jid(conn_, jid.toUtf8().constData());
    xmpp_conn_set_pass(conn_, password.toUtf8().constData());
    xmpp_connect_client(conn_, "127.0.0.1", port, &RawPeer::onConnection, this);
    for (int i = 0; i < 500 && !connected_; ++i) {
      xmpp_run_once(ctx_, 10);
    }
  }
  ~RawPeer() {
    xmpp_conn_release(conn_);
    xmpp_ctx_free(ctx_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  [[nodiscard]] bool connected() const { return connected_; }

  void send(const QString& xml) {
    xmpp_send_raw_string(conn_, "%s", xml.toUtf8().constData());
    for (int i = 0; i < 20 && xmpp_conn_send_queue_len(conn_) > 0; ++i) {
      xmpp_run_once(ctx_, 5);
    }
  }

 private:
  static void onConnection(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
    static_cast<RawPeer*>(self)->connected_ = event == XMPP_CONN_CONNECT;
  }
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  bool connected_ = false;
};

TEST_F(IMClientTest, HostilePayloadsAreIgnoredNeverFatal) {
  Party b = online();
  const QString aUser = newUser();
  RawPeer peer(aUser + QStringLiteral("@localhost/raw"), kPassword, server_->port());
  ASSERT_TRUE(peer.connected());
  const QString to = b.user + QStringLiteral("@localhost");
  const QString text = QStringLiteral(R"([{"messageBodyType":1,"text":"hi"}])");
  struct Case {
    QString id;
    QString payload;
    bool arrives;
    bool hasExt;
  };
  const Case cases[] = {
      {"s1", "<bodies>" + text + "</bodies><ext>\"a string\"</ext>", true, false},
      {"s2", "<bodies>" + text + "</bodies><ext>[1,2]</ext>", true, false},
      {"s3", "<bodies>" + text + "</bodies><ext>{\"type\":</ext>", true, false},
      {"s4", "<bodies>" + text + "</bodies><ext>{\"type\":2,\"content\":\"not an object\"}</ext>", true, true},
      {"s5", "<bodies>\"not an array\"</bodies>", false, false},
      {"s6", R"(<bodies>[{"messageBodyType":99},{"messageBodyType":"1","text":5}]</bodies>)", false, false},
      {"s7", R"(<bodies>[{"messageBodyType":2,"width":"wide","height":null,"duration":-4,"size":{}}]</bodies>)", true, false},
      {"s8", "<bodies>" + text + "</bodies><ext>{\"deep\":" + QString("[").repeated(5000) +
                 QString("]").repeated(5000) + "}</ext>",
       true, false},
  };
  for (const auto& c : cases) {
    peer.send(QStringLiteral("<message type='chat' to='%1' id='%2'><payload xmlns='urn:korrin:im:1' ts='oops'>%3"
                             "</payload></message>")
                  .arg(to, c.id, c.payload));
  }
  // Receipts for a message B sent to someone else: the peer cannot mark it delivered or read.
  auto toOther = textMessage(newUser(), QStringLiteral("not for the peer"));
  EXPECT_FALSE(sendAndWait(b, toOther).has_value());
  for (const char* marker : {"<received xmlns='urn:xmpp:receipts' id='%2'/>",
                             "<displayed xmlns='urn:xmpp:chat-markers:0' id='%2'/>"}) {
    peer.send((QStringLiteral("<message type='chat' to='%1' id='r'>") + QString::fromLatin1(marker) +
               QStringLiteral("</message>"))
                  .arg(to, toOther->messageId()));
  }
  // A well-formed message last: once it is in, everything before it was handled.
  peer.send(QStringLiteral("<message type='chat' to='%1' id='last'><payload xmlns='urn:korrin:im:1'><bodies>%2"
                           "</bodies></payload></message>")
                .arg(to, text));
  ASSERT_TRUE(runUntil([&] {
    return !b.recorder->received.empty() && b.recorder->received.back()->messageId() == QStringLiteral("last");
  }));
  QHash<QString, std::shared_ptr<IMMessage>> byId;
  for (const auto& m : b.recorder->received) {
    byId.insert(m->messageId(), m);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    ASSERT_EQ(byId.contains(c.id), c.arrives);
    if (c.arrives) {
      EXPECT_EQ(byId[c.id]->ext().has_value(), c.hasExt);
      EXPECT_GT(byId[c.id]->timestamp(), 0);
    }
  }
  EXPECT_TRUE(b.recorder->delivered.empty());
  EXPECT_TRUE(b.recorder->read.empty());
  const auto stored = b.client->messageStore()->message(toOther->messageId());
  EXPECT_FALSE(stored->isDeliveredAcked());
  EXPECT_FALSE(stored->isReadAcked());
  EXPECT_TRUE(b.client->isConnected());
}

TEST_F(IMClientTest, ServerRestartMidConversationLosesAndDoublesNothing) {
  Party a = online();
  Party b = online();
  auto first = textMessage(b.user, QStringLiteral("before"));
  EXPECT_FALSE(sendAndWait(a, first).has_value());
  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() == 1; }));

  server_->stop();
  ASSERT_TRUE(runUntil([&] { return !a.client->isConnected() && !b.client->isConnected(); }));
  EXPECT_TRUE(a.client->isLoggedIn());
  EXPECT_TRUE(b.recorder->events.contains("willReconnect"));
  auto during = textMessage(b.user, QStringLiteral("during"));
  const auto error = sendAndWait(a, during);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(during->deliveryState(), IMDeliveryState::Failed);

  const auto handOvers = b.recorder->offline.size();
  ASSERT_TRUE(server_->start());
  // Reconnect attempts wait on the clock: it moves until both are back and B has taken what the server kept, so
  // what A sends next comes live and not among the kept ones.
  ASSERT_TRUE(waitUntil([&] {
    return a.client->isConnected() && b.client->isConnected() && b.recorder->offline.size() > handOvers;
  }, 60));
  EXPECT_TRUE(a.recorder->events.contains("reconnected"));

  // The failed one goes again under its id; the first one too, as if its receipt had been lost.
  const qint64 writtenAt = during->timestamp();
  advance(1);
  EXPECT_FALSE(sendAndWait(a, during, true).has_value());
  ASSERT_TRUE(runUntil([&] { return b.recorder->received.size() == 2; }));
  EXPECT_EQ(b.recorder->received[1]->messageId(), during->messageId());
  EXPECT_EQ(b.recorder->received[1]->timestamp(), writtenAt);
  const auto receipts = a.recorder->delivered.size();
  a.client->asyncResendMessage(first);
  ASSERT_TRUE(runUntil([&] { return a.recorder->delivered.size() > receipts; }));
  drainMainQueue();
  EXPECT_EQ(b.recorder->received.size(), 2u);
  EXPECT_EQ(b.client->conversationForChatter(a.user)->loadNumbersOfMessages(10, 0).size(), 2u);
}

TEST_F(IMClientTest, ComingBackToTheForegroundRetriesADroppedSessionAtOnce) {
  Party a = online();
  server_->stop();
  ASSERT_TRUE(runUntil([&] { return !a.client->isConnected(); }));
  // A few failed attempts, so the next one waits seconds on the clock.
  for (int i = 0; i < 4; ++i) {
    advance(2.1);
    runUntil([] { return false; }, 0.2);
  }
  ASSERT_TRUE(server_->start());
  runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(a.client->isConnected());
  a.client->applicationEvent(clients::IMApplicationEvent::WillEnterForeground);
  EXPECT_TRUE(runUntil([&] { return a.client->isConnected(); }));
  EXPECT_EQ(a.client->lastApplicationEvent(), clients::IMApplicationEvent::WillEnterForeground);
}

// The chat builds its rows on a queue of its own and stores a voice message's first ext from there, while a
// sign-off on the main thread drops the client's store: neither may see the other half done.
TEST_F(IMClientTest, ExtWritesFromAnotherThreadMeetASignOffSafely) {
  Party a = online();
  auto voice = textMessage(QStringLiteral("20001"), QStringLiteral("a voice"));
  voice->setMessageId(IMClient::makeMessageId());
  ASSERT_TRUE(a.client->messageStore()->insert(*voice));

  std::atomic<bool> stop = false;
  std::atomic<int> stored = 0;
  std::promise<void> firstStored;
  std::promise<void> firstRefused;
  std::thread rows([&] {
    bool refusedOnce = false;
    for (int i = 0; !stop; ++i) {
      IMMessage copy = *voice;
      copy.setExt(QJsonObject{{QStringLiteral("isPlayed"), i % 2 == 1}});
      if (a.client->updateMessageExtToDB(copy)) {
        if (stored++ == 0) firstStored.set_value();
      } else if (!std::exchange(refusedOnce, true)) {
        firstRefused.set_value();
      }
    }
  });
  EXPECT_EQ(firstStored.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  logoff(a);
  const int storedAtSignOff = stored;
  EXPECT_EQ(firstRefused.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  stop = true;
  rows.join();
  EXPECT_LE(stored - storedAtSignOff, 1) << "at most the write under way when the sign-off came";
  EXPECT_FALSE(a.client->messageStore());
  EXPECT_FALSE(a.client->updateMessageExtToDB(*voice));

  const auto file = clients::IMMessageStore::open(a.user);
  ASSERT_TRUE(file);
  const auto kept = file->message(voice->messageId());
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->ext());
  EXPECT_TRUE(kept->ext()->value(QStringLiteral("isPlayed")).isBool());
}

// The phone starts while its server cannot be reached: the login fails, yet the user stays signed in on the phone.
// The history reads, a message sent meanwhile is the user's own and is kept, failed, through a restart of the
// program, and its resend once the server is back reaches the partner once.
TEST_F(IMClientTest, SignedInWithoutAServerTheStoreStaysAndAMessageSentIsKeptForItsResend) {
  standin_test::ChatServer own;
  own.start();
  const QString me = QStringLiteral("30011");
  const QString her = QStringLiteral("30012");
  ASSERT_TRUE(own->registerAccount(me, kPassword));
  ASSERT_TRUE(own->registerAccount(her, kPassword));
  const auto party = [&](const QString& user) {
    Party p;
    p.client = IMClient::create(own.address(standin_test::ChatServer::Files::None));
    p.user = user;
    p.client->addDelegate(p.recorder);
    return p;
  };
  Party a = party(me);
  ASSERT_FALSE(login(a).has_value());
  ASSERT_FALSE(sendAndWait(a, textMessage(her, QStringLiteral("earlier"))).has_value());
  logoff(a);
  own->stop();

  // The first run without the server.
  a = party(me);
  auto error = login(a);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, static_cast<long long>(IMErrorCode::ServerNotReachable));
  EXPECT_FALSE(a.client->isLoggedIn());
  ASSERT_TRUE(a.client->messageStore());
  const auto conversation = a.client->conversationForChatter(her);
  ASSERT_TRUE(conversation);
  ASSERT_EQ(conversation->loadNumbersOfMessages(20, 0).size(), 1u);
  auto offline = textMessage(her, QStringLiteral("typed while away"));
  error = sendAndWait(a, offline);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, static_cast<long long>(IMErrorCode::ServerNotReachable));
  EXPECT_EQ(offline->from(), me);
  EXPECT_EQ(offline->deliveryState(), IMDeliveryState::Failed);
  // A second failed login is the same user: what the screens hold still reads.
  ASSERT_TRUE(login(a).has_value());
  EXPECT_EQ(a.client->conversationForChatter(her), conversation);
  EXPECT_EQ(conversation->loadNumbersOfMessages(20, 0).size(), 2u);
  a.client.reset();

  // The program starts again, still without the server, then the server comes back.
  a = party(me);
  ASSERT_TRUE(login(a).has_value());
  auto kept = a.client->messageStore()->message(offline->messageId());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->from(), me);
  EXPECT_EQ(kept->deliveryState(), IMDeliveryState::Failed);
  ASSERT_TRUE(own->start());
  ASSERT_FALSE(login(a).has_value());
  EXPECT_FALSE(sendAndWait(a, kept, true).has_value());
  EXPECT_EQ(a.client->messageStore()->message(offline->messageId())->deliveryState(), IMDeliveryState::Delivered);

  Party b = party(her);
  ASSERT_FALSE(login(b).has_value());
  ASSERT_TRUE(runUntil([&] { return !b.recorder->offline.empty(); }));
  (void)runUntil([] { return false; }, 0.5);
  int copies = 0;
  for (const auto& batch : b.recorder->offline) {
    for (const auto& m : batch) copies += m->messageId() == offline->messageId() ? 1 : 0;
  }
  for (const auto& m : b.recorder->received) copies += m->messageId() == offline->messageId() ? 1 : 0;
  EXPECT_EQ(copies, 1);
  logoff(a);
  logoff(b);
  EXPECT_FALSE(a.client->messageStore());
}

// Named before its password is known (a sign-in, whose chat password comes with the profile later): the user's
// store and conversations are open, a message sent is the user's own, kept and failed; the login that follows
// keeps them; while another user is signed in, or for a name no account can have, nothing opens.
TEST_F(IMClientTest, AUserNamedBeforeTheLoginHasTheStoreAndKeepsItThroughTheLogin) {
  Party a;
  a.client = IMClient::create(serverInfo());
  a.user = newUser();
  const QString her = newUser();
  a.client->addDelegate(a.recorder);
  EXPECT_FALSE(a.client->openUser(QStringLiteral("../x")));
  EXPECT_FALSE(a.client->messageStore());
  ASSERT_TRUE(a.client->openUser(a.user));
  EXPECT_FALSE(a.client->isLoggedIn());
  ASSERT_TRUE(a.client->messageStore());
  const auto conversation = a.client->conversationForChatter(her);
  ASSERT_TRUE(conversation);
  auto typed = textMessage(her, QStringLiteral("before the password"));
  const auto error = sendAndWait(a, typed);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, static_cast<long long>(IMErrorCode::ServerNotReachable));
  EXPECT_EQ(typed->from(), a.user);
  EXPECT_EQ(a.client->messageStore()->message(typed->messageId())->deliveryState(), IMDeliveryState::Failed);

  ASSERT_FALSE(login(a).has_value());
  EXPECT_EQ(a.client->conversationForChatter(her), conversation);
  EXPECT_TRUE(a.client->openUser(a.user));
  EXPECT_FALSE(a.client->openUser(her));
  EXPECT_EQ(a.client->loginInfo().value(QStringLiteral("username")).toString(), a.user);
  EXPECT_FALSE(sendAndWait(a, typed, true).has_value());
  logoff(a);
  EXPECT_FALSE(a.client->messageStore());
}

// The protocol library writes without MSG_NOSIGNAL; a server that vanishes while the client writes must end the
// session, not the program, even in a process where nothing else ignores SIGPIPE.
TEST_F(IMClientTest, AServerGoneMidWriteEndsTheSessionNotTheProgram) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGPIPE, &byDefault, &previous), 0);

  standin_test::ChatServer own;
  own.start();
  ASSERT_TRUE(own->registerAccount(QStringLiteral("30001"), kPassword));
  Party p;
  p.client = IMClient::create(own.address(standin_test::ChatServer::Files::None));
  p.user = QStringLiteral("30001");
  p.client->addDelegate(p.recorder);
  ASSERT_FALSE(login(p).has_value());
  ASSERT_TRUE(runUntil([&] { return !p.recorder->offline.empty(); }));

  // Queued, not yet written: the bytes leave on the next turn of the loop, into a socket whose peer is gone.
  int ended = 0;
  int failed = 0;
  for (int i = 0; i < 16; ++i) {
    p.client->asyncSendMessage(textMessage(QStringLiteral("30002"), QString(60000, QLatin1Char('x'))),
                               [&](const auto&, const std::optional<fnd::Error>& e) {
                                 ++ended;
                                 failed += e ? 1 : 0;
                               });
  }
  own->kill();
  EXPECT_TRUE(runUntil([&] { return !p.client->isConnected(); }));
  EXPECT_TRUE(runUntil([&] { return ended == 16; }));
  EXPECT_EQ(failed, 16);
  EXPECT_TRUE(p.recorder->events.contains("disconnected"));
  logoff(p);

  sigaction(SIGPIPE, &previous, nullptr);
}

// Timer and socket events the main thread handles, whatever their receiver.
class WakeCounter final : public QObject {
 public:
  WakeCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~WakeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int timers = 0;
  int sockets = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) ++timers;
    if (event->type() == QEvent::SockAct) ++sockets;
    return QObject::eventFilter(watched, event);
  }
};

// A phone at rest must not be woken for a session with nothing to do: the library is run when its socket has
// bytes or when we queued some, and the link is watched by TCP keepalives, which wake nobody.
TEST_F(IMClientTest, ASessionAtRestWakesNothingYetHearsAMessageAtOnceAndKeepsItsKeepalive) {
  auto a = online();
  auto b = online();
  ASSERT_TRUE(sendAndWait(b, textMessage(a.user, QStringLiteral("first"))) == std::nullopt);
  ASSERT_TRUE(runUntil([&] { return a.recorder->received.size() == 1; }));
  // Whatever the logins and the first message left behind (receipts, their answers) settles first.
  runUntil([] { return false; }, 0.3);

  {
    const WakeCounter wakes;
    runUntil([] { return false; }, 1.0);
    // A pulse of the library would be ten a second for each client.
    EXPECT_LE(wakes.timers, 2);
    EXPECT_EQ(wakes.sockets, 0);
  }

  // The partner's message is read when its bytes come: no tick stands behind it any more.
  const WakeCounter wakes;
  const auto sent = b.client->asyncSendMessage(textMessage(a.user, QStringLiteral("after a rest")), nullptr);
  ASSERT_TRUE(runUntil([&] { return a.recorder->received.size() == 2; }));
  EXPECT_EQ(a.recorder->received.back()->messageId(), sent->messageId());
  EXPECT_GT(wakes.sockets, 0);

  const auto sockets = socketsTo(serverInfo().port);
  ASSERT_GE(sockets.size(), 2u);
  for (const int fd : sockets) {
    int on = 0;
    socklen_t length = sizeof on;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &length), 0);
    EXPECT_EQ(on, 1) << "a chat socket without keepalives";
  }
  logoff(a);
  logoff(b);
}

}  // namespace
