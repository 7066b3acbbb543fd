/*
 * Serves the rigctl protocol over TCP. accept_clients gives each pending connection a Client,
 * which pairs the socket with its own RigctlSession, and wires the socket's readyRead to read_from
 * and its disconnected to forget. read_from feeds the bytes through the session and writes the
 * answers back in one go. forget and close remove Client entries and hand their sockets to
 * deleteLater. The front end and the CW station flag are kept here as well as in each session, so
 * that clients accepted later start with the same values.
 */
#include "receiver/rigctl_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <array>

#include "receiver/rigctl_protocol.h"

namespace zerbin {

struct RigctlServer::Client {
  Client(QTcpSocket* s, ReceiverCommands& receiver, FrontEnd* front_end)
      : socket(s), session(receiver, front_end) {}
  QTcpSocket* socket;
  RigctlSession session;
};

RigctlServer::RigctlServer(ReceiverCommands& receiver, QObject* parent)
    : QObject(parent), receiver_(receiver), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, [this] { accept_clients(); });
}

RigctlServer::~RigctlServer() { close(); }

// Empty means listening. Any earlier listener and all its clients are closed first, even when the
// new address then fails.
std::string RigctlServer::listen(const std::string& address, std::uint16_t port) {
  close();
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) {
    return "rigctl server: \"" + address + "\" is not an IP address";
  }
  if (!server_->listen(host, port)) {
    return "rigctl server: cannot listen on " + address + ":" + std::to_string(port) + ": " +
           server_->errorString().toStdString();
  }
  return {};
}

void RigctlServer::close() {
  server_->close();
  while (!clients_.empty()) {
    QTcpSocket* socket = clients_.back()->socket;
    clients_.pop_back();
    // Disconnected first, so that a disconnected signal raised by abort does not reach forget for
    // a client that has already left the list.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
}

bool RigctlServer::is_listening() const { return server_->isListening(); }

std::uint16_t RigctlServer::port() const { return server_->serverPort(); }

void RigctlServer::set_front_end(FrontEnd* front_end) {
  front_end_ = front_end;
  for (auto& c : clients_) c->session.set_front_end(front_end);
}

void RigctlServer::set_cw_station(bool on) {
  cw_station_ = on;
  for (auto& c : clients_) c->session.set_cw_station(on);
}

void RigctlServer::accept_clients() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (client_count() >= kMaxClients) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // What waits unread in the socket stays bounded: the rest waits in
    // the system's buffers until the session has answered what came first.
    socket->setReadBufferSize(16 * 1024);
    clients_.push_back(std::make_unique<Client>(socket, receiver_, front_end_));
    clients_.back()->session.set_cw_station(cw_station_);
    Client* client = clients_.back().get();
    // The lambdas hold a raw Client pointer, which stays valid while its unique_ptr sits in
    // clients_. forget and close cut these connections before the entry goes.
    connect(socket, &QTcpSocket::readyRead, this, [this, client] { read_from(client); });
    connect(socket, &QTcpSocket::disconnected, this, [this, client] { forget(client); });
  }
}

void RigctlServer::read_from(Client* client) {
  std::array<char, 4096> buffer;
  std::string answers;
  bool open = true;
  // Feeding stops once the session reports a close, so bytes after `q` are never answered.
  while (open && client->socket->bytesAvailable() > 0) {
    const qint64 n = client->socket->read(buffer.data(), buffer.size());
    if (n <= 0) break;
    open = client->session.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                                answers);
  }
  if (!answers.empty()) client->socket->write(answers.data(), static_cast<qint64>(answers.size()));
  if (!open) {
    client->socket->disconnectFromHost();  // after the answers have gone
  } else if (client->socket->bytesToWrite() > kMaxUnsent) {
    client->socket->abort();
  }
}

void RigctlServer::forget(Client* client) {
  const auto it = std::find_if(clients_.begin(), clients_.end(),
                               [client](const auto& c) { return c.get() == client; });
  if (it == clients_.end()) return;
  QTcpSocket* socket = client->socket;
  clients_.erase(it);
  socket->disconnect(this);
  socket->deleteLater();
}

}  // namespace zerbin
