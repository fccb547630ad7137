#pragma once

// The floors of media transfer: the very request bytes a client would send, written to the service over a bare
// loopback socket, and a reply read from a bare socket.
#include "Platform/Net/URLRequest.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench_floor {

// The request as it goes on the wire, for the socket floor; the connection closes after the reply.
inline QByteArray wireBytes(const net::URLRequest& request) {
  QByteArray out =
      request.httpMethod().toUtf8() + " / HTTP/1.1\r\nHost: " + request.url().authority().toUtf8() + "\r\n";
  for (const auto& [field, value] : request.allHTTPHeaderFields()) {
    out += field.toUtf8() + ": " + value.toUtf8() + "\r\n";
  }
  return out + "Content-Length: " + QByteArray::number(request.httpBody().size()) + "\r\nConnection: close\r\n\r\n" +
         request.httpBody();
}

// A socket connected to the loopback port, or -1.
inline int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<quint16>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes the bytes to the port and reads the reply to the close; answers the reply.
inline QByteArray socketExchange(int port, const QByteArray& bytes) {
  const int fd = connectLoopback(port);
  QByteArray reply;
  if (fd >= 0) {
    for (qsizetype at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
      if (n <= 0) {
        break;
      }
      at += n;
    }
    char buffer[16384];
    for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) {
      reply.append(buffer, n);
    }
  }
  if (fd >= 0) {
    ::close(fd);
  }
  return reply;
}

// Sends a GET for the path and reads the reply to the close without keeping it; answers the bytes read.
inline qint64 socketRead(int port, const QByteArray& path) {
  const int fd = connectLoopback(port);
  qint64 total = 0;
  if (fd >= 0) {
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::write(fd, request.constData(), static_cast<size_t>(request.size())) == request.size()) {
      static char buffer[1 << 20];
      for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) {
        total += n;
      }
    }
  }
  if (fd >= 0) {
    ::close(fd);
  }
  return total;
}

}  // namespace bench_floor
