#pragma once

// A TCP server whose every client has a session of its own: the line
// protocols zerbin speaks to other programs (rigctl, DX-cluster spots).
// It keeps the clients apart: one that floods, sends garbage, stops
// reading or vanishes mid-line affects itself only; what waits unread or
// unsent per client is bounded, and clients beyond a limit are turned
// away. Runs on the thread of its owner's events and does only short
// work per event.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zerbin {

template <class Session>
class TcpSessionServer {
 public:
  // A client that lets this much of what it is sent pile up is cut off.
  static constexpr std::int64_t kMaxUnsent = 256 * 1024;

  struct Client {
    QTcpSocket* socket;
    std::unique_ptr<Session> session;
  };

  // Makes the session of a new client; `greet` is sent to it at once
  // (empty: nothing).
  using MakeSession = std::function<std::unique_ptr<Session>()>;
  using Greeting = std::function<std::string(const Session&)>;
  // Feeds what a client sent to its session and appends the reply; false
  // when the session has ended (the reply still goes out first).
  using Feed = std::function<bool(Session&, std::string_view, std::string& reply)>;

  // `name` starts the messages for the user ("rigctl server").
  TcpSessionServer(std::string name, int max_clients, MakeSession make, Feed feed,
                   Greeting greet = {})
      : name_(std::move(name)),
        max_clients_(max_clients),
        make_(std::move(make)),
        feed_(std::move(feed)),
        greet_(std::move(greet)),
        server_(new QTcpServer(&context_)) {
    QObject::connect(server_, &QTcpServer::newConnection, &context_, [this] { accept_clients(); });
  }
  ~TcpSessionServer() { close(); }
  TcpSessionServer(const TcpSessionServer&) = delete;
  TcpSessionServer& operator=(const TcpSessionServer&) = delete;

  // Starts listening (closing what listened before). Empty when it
  // listens, else the message for the user.
  std::string listen(const std::string& address, std::uint16_t port) {
    close();
    QHostAddress host;
    if (!host.setAddress(QString::fromStdString(address))) {
      return name_ + ": \"" + address + "\" is not an IP address";
    }
    if (!server_->listen(host, port)) {
      return name_ + ": cannot listen on " + address + ":" + std::to_string(port) + ": " +
             server_->errorString().toStdString();
    }
    return {};
  }

  // Stops listening and lets every client go: what was sent to them
  // still goes out.
  void close() {
    server_->close();
    while (!clients_.empty()) {
      QTcpSocket* socket = clients_.back()->socket;
      clients_.pop_back();
      socket->disconnect(&context_);
      socket->flush();
      socket->disconnectFromHost();
      socket->deleteLater();
    }
  }

  bool is_listening() const { return server_->isListening(); }
  std::uint16_t port() const { return server_->serverPort(); }
  int client_count() const { return static_cast<int>(clients_.size()); }

  // Calls `fn` with every client's session; `fn` may send to the client.
  void for_each(const std::function<void(Client&)>& fn) {
    // A copy: a client cut off meanwhile leaves the list.
    std::vector<Client*> clients;
    for (auto& c : clients_) clients.push_back(c.get());
    for (Client* client : clients) fn(*client);
  }

  void send(Client& client, std::string_view text) {
    client.socket->write(text.data(), static_cast<qint64>(text.size()));
    // A client that does not read what it is sent is let go, once the
    // caller is done with it (aborting now would forget it at once).
    if (client.socket->bytesToWrite() > kMaxUnsent) {
      QTcpSocket* socket = client.socket;
      QMetaObject::invokeMethod(socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
    }
  }

 private:
  void accept_clients() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      if (client_count() >= max_clients_) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      // What waits unread in the socket stays bounded: the rest waits in
      // the system's buffers until the session has answered what came first.
      socket->setReadBufferSize(16 * 1024);
      clients_.push_back(std::make_unique<Client>(Client{socket, make_()}));
      Client* client = clients_.back().get();
      QObject::connect(socket, &QTcpSocket::readyRead, &context_, [this, client] { read_from(*client); });
      QObject::connect(socket, &QTcpSocket::disconnected, &context_, [this, client] { forget(client); });
      if (greet_) send(*client, greet_(*client->session));
    }
  }

  void read_from(Client& client) {
    std::array<char, 4096> buffer;
    std::string reply;
    bool open = true;
    while (open && client.socket->bytesAvailable() > 0) {
      const qint64 n = client.socket->read(buffer.data(), buffer.size());
      if (n <= 0) break;
      open = feed_(*client.session, std::string_view(buffer.data(), static_cast<std::size_t>(n)), reply);
    }
    if (!reply.empty()) send(client, reply);
    if (!open) client.socket->disconnectFromHost();  // after the reply has gone
  }

  void forget(Client* client) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [client](const auto& c) { return c.get() == client; });
    if (it == clients_.end()) return;
    QTcpSocket* socket = client->socket;
    clients_.erase(it);
    socket->disconnect(&context_);
    socket->deleteLater();
  }

  std::string name_;
  int max_clients_;
  MakeSession make_;
  Feed feed_;
  Greeting greet_;
  QObject context_;  // the sockets' connections live and die with it
  QTcpServer* server_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace zerbin
