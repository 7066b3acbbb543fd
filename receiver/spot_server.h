#pragma once

// The spot server: the skimmer's spots on a TCP port as a DX-cluster
// telnet node sends them, for loggers (N1MM+, Log4OM, CC-User ...) and
// `telnet`. Listens on loopback unless an address is named. Each client
// has a session of its own (receiver/spot_session.h); one that floods,
// sends garbage, stops reading or vanishes affects itself only, and more
// than kMaxClients are turned away.

#include <QObject>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;

namespace zerbin {

class SpotServer : public QObject {
 public:
  static constexpr int kMaxClients = 16;
  static constexpr std::int64_t kMaxUnsent = 256 * 1024;
  static constexpr std::size_t kRecentSpots = 30;  // for SH/DX

  SpotServer(std::string node, QObject* parent = nullptr);
  ~SpotServer() override;

  // Starts listening. Empty when it listens, else the message for the user.
  std::string listen(const std::string& address, std::uint16_t port);
  std::uint16_t port() const;

  // Sends a spot line to every logged-in client.
  void send_spot(const std::string& line);

  int client_count() const { return static_cast<int>(clients_.size()); }
  void close();

 private:
  struct Client;
  void accept_clients();
  void read_from(Client* client);
  void send(Client* client, const std::string& text);
  void forget(Client* client);

  std::string node_;
  QTcpServer* server_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::deque<std::string> recent_;
};

}  // namespace zerbin
