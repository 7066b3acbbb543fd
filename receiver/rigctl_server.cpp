#include "receiver/rigctl_server.h"

#include "receiver/rigctl_protocol.h"

namespace zerbin {

RigctlServer::RigctlServer(ReceiverCommands& receiver, QObject* parent)
    : QObject(parent),
      receiver_(receiver),
      server_("rigctl server", kMaxClients,
              [this] {
                auto session = std::make_unique<RigctlSession>(receiver_, front_end_);
                session->set_cw_station(cw_station_);
                return session;
              },
              [](RigctlSession& session, std::string_view bytes, std::string& answers) {
                return session.feed(bytes, answers);
              }) {}

RigctlServer::~RigctlServer() = default;

std::string RigctlServer::listen(const std::string& address, std::uint16_t port) {
  return server_.listen(address, port);
}

void RigctlServer::close() { server_.close(); }

bool RigctlServer::is_listening() const { return server_.is_listening(); }

std::uint16_t RigctlServer::port() const { return server_.port(); }

void RigctlServer::set_front_end(FrontEnd* front_end) {
  front_end_ = front_end;
  server_.for_each([front_end](auto& client) { client.session->set_front_end(front_end); });
}

void RigctlServer::set_cw_station(bool on) {
  cw_station_ = on;
  server_.for_each([on](auto& client) { client.session->set_cw_station(on); });
}

}  // namespace zerbin
