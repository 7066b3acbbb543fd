/*
 * Hands the skimmer's spot lines to telnet clients over Qt TCP sockets, all on the owner's event
 * thread. Each accepted socket gets a Client holding its own SpotSession. readyRead passes bytes
 * to that session and sends back its reply, and disconnected removes the Client. send_spot keeps
 * the latest kRecentSpots lines in recent_ for SH/DX and writes each line to every logged-in
 * client. Sockets are released with deleteLater, because they may still be inside one of their own
 * signals.
 */
#include "receiver/spot_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <array>

#include "receiver/spot_session.h"

namespace zerbin {

struct SpotServer::Client {
  Client(QTcpSocket* s, const std::string& node) : socket(s), session(node) {}
  QTcpSocket* socket;
  SpotSession session;
};

SpotServer::SpotServer(std::string node, QObject* parent)
    : QObject(parent), node_(std::move(node)), server_(new QTcpServer(this)) {
  // accept_clients takes every pending connection on each signal, not just one.
  connect(server_, &QTcpServer::newConnection, this, [this] { accept_clients(); });
}

SpotServer::~SpotServer() { close(); }

std::string SpotServer::listen(const std::string& address, std::uint16_t port) {
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) {
    return "spot server: \"" + address + "\" is not an IP address";
  }
  if (!server_->listen(host, port)) {
    return "spot server: cannot listen on " + address + ":" + std::to_string(port) + ": " +
           server_->errorString().toStdString();
  }
  return {};
}

std::uint16_t SpotServer::port() const { return server_->serverPort(); }

// Each Client leaves the list and is disconnected from this object first, so the disconnected
// signal that disconnectFromHost raises cannot reach forget with a removed Client; unsent bytes
// still go out before the socket closes.
void SpotServer::close() {
  server_->close();
  while (!clients_.empty()) {
    QTcpSocket* socket = clients_.back()->socket;
    clients_.pop_back();
    socket->disconnect(this);
    socket->flush();
    socket->disconnectFromHost();
    socket->deleteLater();
  }
}

void SpotServer::accept_clients() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (client_count() >= kMaxClients) {
      // A client over the limit is cut off at once and never sees the greeting.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setReadBufferSize(16 * 1024);
    clients_.push_back(std::make_unique<Client>(socket, node_));
    Client* client = clients_.back().get();
    // The raw Client pointer in these lambdas stays valid while the Client is in clients_, because
    // the vector holds unique_ptrs and growing it moves only the pointers.
    connect(socket, &QTcpSocket::readyRead, this, [this, client] { read_from(client); });
    connect(socket, &QTcpSocket::disconnected, this, [this, client] { forget(client); });
    send(client, client->session.greeting());
  }
}

void SpotServer::send(Client* client, const std::string& text) {
  client->socket->write(text.data(), static_cast<qint64>(text.size()));
  // A client that does not read what it is sent is let go, once the
  // caller is done with it (aborting now would forget it at once).
  if (client->socket->bytesToWrite() > kMaxUnsent) {
    QTcpSocket* socket = client->socket;
    QMetaObject::invokeMethod(socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
  }
}

void SpotServer::read_from(Client* client) {
  std::array<char, 4096> buffer;
  std::string reply;
  bool open = true;
  // Replies to every chunk collect in one string, and reading stops once the session has ended, so
  // any bytes after BYE are ignored.
  while (open && client->socket->bytesAvailable() > 0) {
    const qint64 n = client->socket->read(buffer.data(), buffer.size());
    if (n <= 0) break;
    open = client->session.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), reply,
                                recent_);
  }
  if (!reply.empty()) send(client, reply);
  if (!open) client->socket->disconnectFromHost();  // after the reply has gone
}

void SpotServer::send_spot(const std::string& line) {
  // recent_ holds at most kRecentSpots lines: the 31st spot drops the oldest.
  recent_.push_back(line);
  if (recent_.size() > kRecentSpots) recent_.pop_front();
  const std::string text = line + "\r\n";
  // A copy: a client cut off while sending leaves the list.
  std::vector<Client*> clients;
  for (auto& c : clients_) clients.push_back(c.get());
  for (Client* client : clients) {
    if (client->session.logged_in()) send(client, text);
  }
}

void SpotServer::forget(Client* client) {
  const auto it = std::find_if(clients_.begin(), clients_.end(),
                               [client](const auto& c) { return c.get() == client; });
  // A Client already dropped by close() is not found, and nothing more is done.
  if (it == clients_.end()) return;
  QTcpSocket* socket = client->socket;
  clients_.erase(it);
  socket->disconnect(this);
  socket->deleteLater();
}

}  // namespace zerbin
