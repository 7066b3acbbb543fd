#pragma once

// The rigctl server: Hamlib's NET rigctl protocol on a TCP port, so that
// WSJT-X, fldigi, loggers and `rigctl -m 2` read and set the receiver as
// they would a radio behind rigctld. Runs on the thread of the window's
// controls (where the commands must come from) and does only short work
// per event, so a client never holds up the audio or the window.
//
// Each client has a session of its own; one that floods, sends garbage,
// stops reading its answers or vanishes mid-line affects itself only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace zerbin {

class FrontEnd;
class ReceiverCommands;
class RigctlSession;

class RigctlServer : public QObject {
 public:
  // More clients are turned away (connection closed at once).
  static constexpr int kMaxClients = 8;
  // A client that lets this much of its answers pile up unread is cut off.
  static constexpr std::int64_t kMaxUnsent = 256 * 1024;

  explicit RigctlServer(ReceiverCommands& receiver, QObject* parent = nullptr);
  ~RigctlServer() override;

  // Starts listening (closing what listened before). Empty when it
  // listens, else the message for the user.
  std::string listen(const std::string& address, std::uint16_t port);
  void close();

  bool is_listening() const;
  std::uint16_t port() const;
  int client_count() const { return static_cast<int>(clients_.size()); }

  // The radio a set frequency outside the band may move, or null.
  void set_front_end(FrontEnd* front_end);
  // Every session, present and future: in CW the station's frequency.
  void set_cw_station(bool on);

 private:
  struct Client;
  void accept_clients();
  void read_from(Client* client);
  void forget(Client* client);

  ReceiverCommands& receiver_;
  FrontEnd* front_end_ = nullptr;
  bool cw_station_ = false;
  QTcpServer* server_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace zerbin
