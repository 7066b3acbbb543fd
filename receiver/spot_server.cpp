#include "receiver/spot_server.h"

namespace zerbin {

SpotServer::SpotServer(std::string node, QObject* parent)
    : QObject(parent),
      node_(std::move(node)),
      server_("spot server", kMaxClients, [this] { return std::make_unique<SpotSession>(node_); },
              [this](SpotSession& session, std::string_view bytes, std::string& reply) {
                return session.feed(bytes, reply, recent_);
              },
              [](const SpotSession& session) { return session.greeting(); }) {}

SpotServer::~SpotServer() = default;

std::string SpotServer::listen(const std::string& address, std::uint16_t port) {
  return server_.listen(address, port);
}

std::uint16_t SpotServer::port() const { return server_.port(); }

void SpotServer::close() { server_.close(); }

void SpotServer::send_spot(const std::string& line) {
  recent_.push_back(line);
  if (recent_.size() > kRecentSpots) recent_.pop_front();
  const std::string text = line + "\r\n";
  server_.for_each([this, &text](auto& client) {
    if (client.session->logged_in()) server_.send(client, text);
  });
}

}  // namespace zerbin
