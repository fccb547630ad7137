#pragma once

// A real chat server (prosody) for tests, in a temporary folder that goes with it. A suite holds one as a static
// member, starts it in its suite set-up and stops it in its tear-down; in between `server_->` is the server.
#include "Platform/Clients/IM/IMClient.h"
#include "standin/chat/ProsodyServer.h"
#include "standin/couple/CoupleService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace standin_test {

class ChatServer final {
 public:
  // Whether clients are told of the server's file sharing (without it they send no attachments).
  enum class Files { Shared, None };

  ChatServer() = default;
  ~ChatServer() { stop(); }
  ChatServer(const ChatServer&) = delete;
  ChatServer& operator=(const ChatServer&) = delete;

  // A fresh server in a fresh folder, from the main thread (the child dies with the thread that started it).
  // One that does not come up fails the test with the path of its log.
  void start() {
    stop();
    folder_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<standin::ProsodyServer>(folder_->path());
    if (!server_->start()) ADD_FAILURE() << "the chat server did not start: " << server_->logPath().toStdString();
  }
  // The server and its folder go; a couple stand-in stops making accounts here.
  void stop() {
    if (couple_) couple_->setChatAccountMaker({});
    couple_ = nullptr;
    server_.reset();
    folder_.reset();
  }

  // The couple stand-in makes each user's chat account here as couples sign up, until the server stops.
  void takeAccountsOf(standin::CoupleService& couple) {
    couple_ = &couple;
    standin::ProsodyServer* const server = server_.get();
    couple.setChatAccountMaker(
        [server](const QString& user, const QString& password) { return server->registerAccount(user, password); });
  }

  // Where a client finds the server: loopback, in the clear.
  [[nodiscard]] clients::IMServer address(Files files = Files::Shared) const {
    clients::IMServer s;
    s.host = standin::ProsodyServer::host();
    s.port = server_->port();
    s.domain = server_->domain();
    s.requireTls = false;
    if (files == Files::Shared) {
      s.uploadService = server_->uploadDomain();
      s.fileUrlPrefix = server_->uploadUrlPrefix();
    }
    return s;
  }

  standin::ProsodyServer* operator->() const { return server_.get(); }

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<standin::ProsodyServer> server_;
  standin::CoupleService* couple_ = nullptr;
};

}  // namespace standin_test
