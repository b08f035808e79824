#include "testing/fake_gateway.h"

#include <boost/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/feed/feed_writer.h"
#include "core/feed/inflate.h"
#include "core/json/json.h"
#include "testing/day_summary_encoder.h"

namespace kova::testing {

struct FakeGateway::Impl {
  std::shared_ptr<const SyntheticDay> day;
  FakeGatewayOptions options;
  std::optional<WsServer> server;
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  std::vector<GatewayRequest> requests;  // guarded by mu
  std::string run;                       // guarded by mu

  bool played_partly = false;  // guarded by mu

  std::string hello() const {
    boost::json::value limits;
    if (options.limits_json) {
      boost::json::error_code ec;
      limits = boost::json::parse(*options.limits_json, ec);
    } else {
      boost::json::object l;
      l["full_tape"] = options.full_tape;
      l["subs"] = options.subs_limit;
      l["wildcard_min_premium"] = options.wildcard_min_premium;
      limits = std::move(l);
    }
    boost::json::object h;
    h["ch"] = "hello";
    {
      std::lock_guard lock(mu);
      h["epoch"] = run;
    }
    h["limits"] = std::move(limits);
    return json::write(h);
  }

  std::vector<WsFrame> frames_for(const std::string& id, std::optional<uint64_t> from_n,
                                  std::optional<uint64_t> until_n = std::nullopt) const {
    std::vector<WsFrame> out;
    TapeFrameEncoder enc(*day, options.format, options.deflate);
    std::vector<SyntheticPrint> pending;
    for (const SyntheticPrint& p : day->prints)
      if ((!from_n || p.n >= *from_n) && (!until_n || p.n <= *until_n)) pending.push_back(p);
    const uint64_t head = day->prints.empty() ? 0 : day->prints.back().n;
    const size_t per = std::max<size_t>(1, options.rows_per_frame);
    for (size_t at = 0; at < pending.size() || (at == 0 && pending.empty()); at += per) {
      const size_t end = std::min(pending.size(), at + per);
      TapeFrameFacts f;
      f.sub_id = at == 0 ? id : std::string();
      f.head_n = head;
      if (from_n) f.resumed = true;
      const std::string bytes =
          enc.encode(std::span<const SyntheticPrint>(pending.data() + at, end - at), f);
      out.push_back(options.format == TapeWireFormat::json ? WsFrame::text(bytes) : WsFrame::binary(bytes));
      if (pending.empty()) break;
    }
    return out;
  }

  std::vector<uint8_t> day_summary(const std::string& id, const std::string& which) const {
    std::string extra = ",\"id\":" + json::write(boost::json::value(id));
    if (!which.empty()) extra += ",\"which\":" + json::write(boost::json::value(which));
    std::string epoch;
    {
      std::lock_guard lock(mu);
      epoch = run;
    }
    return summary_frame(synthetic_day_summary(*day, epoch, options.day_summary_until_n, extra));
  }

  std::vector<WsFrame> on_message(const WsMessage& m) {
    if (m.kind != WsKind::text) return {};
    boost::json::error_code ec;
    auto v = boost::json::parse(m.data, ec);
    if (ec || !v.is_object()) return {};
    const auto& o = v.as_object();
    GatewayRequest r;
    r.connection = m.connection;
    r.text = m.data;
    if (const auto* op = o.if_contains("op"); op && op->is_string()) r.op = std::string(op->get_string());
    if (const auto* id = o.if_contains("id"); id && id->is_string()) r.id = std::string(id->get_string());
    if (const auto* ch = o.if_contains("ch"); ch && ch->is_string()) r.ch = std::string(ch->get_string());
    if (const auto* f = o.if_contains("from_n"); f && f->is_number()) r.from_n = f->to_number<uint64_t>();
    const bool play = options.auto_play && r.op == "sub" && !r.id.empty() && r.id[0] == 'c';
    const bool summary = options.serve_day_summary && r.op == "sub" && !r.id.empty() && r.id[0] == 'd';
    std::string which;
    if (const auto* w = o.if_contains("which"); w && w->is_string()) which = std::string(w->get_string());
    const auto id = r.id;
    const auto from = r.from_n;
    {
      std::lock_guard lock(mu);
      requests.push_back(std::move(r));
    }
    changed.notify_all();
    if (summary) {
      const std::vector<uint8_t> bytes = day_summary(id, which);
      return {WsFrame::binary(std::string(bytes.begin(), bytes.end()))};
    }
    if (!play) return {};
    std::optional<uint64_t> until;
    {
      std::lock_guard lock(mu);
      if (options.first_play_until_n && !played_partly) {
        played_partly = true;
        until = options.first_play_until_n;
      }
    }
    return frames_for(id, from, until);
  }
};

FakeGateway::FakeGateway(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FakeGateway::FakeGateway(FakeGateway&&) noexcept = default;
FakeGateway& FakeGateway::operator=(FakeGateway&&) noexcept = default;
FakeGateway::~FakeGateway() {
  if (impl_ && impl_->server) impl_->server->stop();
}

Result<FakeGateway> FakeGateway::start(const TlsIdentity& identity, std::shared_ptr<const SyntheticDay> day,
                                       FakeGatewayOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->day = day ? std::move(day) : std::make_shared<const SyntheticDay>();
  impl->options = std::move(options);
  impl->run = impl->options.run;
  WsServerOptions so;
  so.identity = identity;
  so.path = "/api/live/stream";
  auto server = WsServer::start(so);
  if (!server) return tl::unexpected(server.error());
  impl->server.emplace(std::move(*server));
  Impl* raw = impl.get();
  impl->server->on_message([raw](const WsMessage& m) { return raw->on_message(m); });
  FakeGateway g(std::move(impl));
  if (g.impl_->options.send_hello) g.impl_->server->on_connect_send({WsFrame::text(g.impl_->hello())});
  return g;
}

std::string FakeGateway::url() const { return impl_->server->url(); }
WsServer& FakeGateway::server() { return *impl_->server; }

std::vector<GatewayRequest> FakeGateway::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

bool FakeGateway::wait_for_requests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mu);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

std::vector<WsFrame> FakeGateway::tape_frames(const std::string& sub_id, std::optional<uint64_t> from_n) const {
  return impl_->frames_for(sub_id, from_n);
}

std::vector<uint8_t> FakeGateway::day_summary_frame(const std::string& sub_id, const std::string& which) const {
  return impl_->day_summary(sub_id, which);
}

size_t FakeGateway::play(const std::string& sub_id, std::optional<uint64_t> from_n) {
  size_t sent = 0;
  for (auto& f : impl_->frames_for(sub_id, from_n)) sent += impl_->server->send(std::move(f)) ? 1 : 0;
  return sent;
}

bool FakeGateway::send_status(bool feed_up, std::optional<int64_t> replay_at_ms, int64_t speed,
                              std::optional<uint64_t> feed_lost, std::optional<int64_t> last_print_age_ms) {
  boost::json::object s;
  s["ch"] = "status";
  s["feed"] = feed_up ? "up" : "lost";
  if (replay_at_ms) {
    boost::json::object r;
    r["at"] = *replay_at_ms;
    r["speed"] = speed;
    s["replay"] = std::move(r);
  }
  if (feed_lost) s["feed_lost"] = *feed_lost;
  if (last_print_age_ms) s["last_print_age_ms"] = *last_print_age_ms;
  return impl_->server->send_text(json::write(s));
}

bool FakeGateway::send_market_frame(uint8_t kind, uint8_t flags, const std::string& key,
                                    const std::vector<uint8_t>& body) {
  feed::ByteWriter w;
  w.byte(0xB2);
  w.byte(kind);
  w.byte(flags);
  w.text(key);
  if (flags & 0x02)
    w.raw(feed::deflate_raw(body));
  else
    w.raw(body);
  return impl_->server->send_binary(w.str());
}

bool FakeGateway::close(uint16_t code) { return impl_->server->close(code); }
void FakeGateway::refuse_upgrades(int status) { impl_->server->refuse_upgrades(Reply::text(status, "")); }
void FakeGateway::accept_upgrades() { impl_->server->accept_upgrades(); }

void FakeGateway::set_run(std::string run) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->run = std::move(run);
  }
  if (impl_->options.send_hello) impl_->server->on_connect_send({WsFrame::text(impl_->hello())});
}

bool FakeGateway::send_text(std::string text) { return impl_->server->send_text(std::move(text)); }
bool FakeGateway::send_binary(std::string bytes) { return impl_->server->send_binary(std::move(bytes)); }
std::string FakeGateway::hello_text() const { return impl_->hello(); }

namespace {

std::string gateway_envelope(const char* magic, const std::string& header, const std::string& body) {
  std::string out(magic, 4);
  const uint32_t n = static_cast<uint32_t>(header.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  return out + header + body;
}

std::string gateway_deflated(std::string_view bytes) {
  const auto z = feed::deflate_raw(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return std::string(z.begin(), z.end());
}

boost::json::value gateway_parse(const std::string& json_text) {
  boost::json::error_code ec;
  auto v = boost::json::parse(json_text, ec);
  return ec ? boost::json::value() : v;
}

}  // namespace

std::string mpu1_frame_raw(const std::string& header_json, const std::vector<uint8_t>& inflated_body) {
  return gateway_envelope("MPU1", header_json,
                          gateway_deflated(std::string_view(reinterpret_cast<const char*>(inflated_body.data()),
                                                            inflated_body.size())));
}

std::string mpu1_frame(const std::string& id, const std::string& key, uint64_t v, int64_t t,
                       const std::string& document_json) {
  boost::json::object h;
  h["id"] = id;
  h["key"] = key;
  h["t"] = t;
  h["v"] = v;
  return gateway_envelope("MPU1", json::write(h), gateway_deflated(document_json));
}

std::string mcb1_frame(const std::string& id, const std::string& key, uint64_t v, bool full,
                       const std::vector<std::string>& list, const std::vector<BookPartBytes>& parts) {
  boost::json::object h;
  h["id"] = id;
  h["key"] = key;
  h["v"] = v;
  h["full"] = full;
  boost::json::array l;
  for (const auto& e : list) l.emplace_back(e);
  h["list"] = std::move(l);
  boost::json::array ps;
  std::string body;
  for (const auto& p : parts) {
    const std::string z = gateway_deflated(p.bytes);
    boost::json::object po;
    po["expiry"] = p.expiry;
    po["n"] = p.bytes.size();
    po["z"] = z.size();
    ps.emplace_back(std::move(po));
    body += z;
  }
  h["parts"] = std::move(ps);
  return gateway_envelope("MCB1", json::write(h), body);
}

std::string push_document_text(const std::string& id, const std::string& key, uint64_t v, int64_t t,
                               const std::string& document_json) {
  boost::json::object m;
  m["ch"] = "push";
  m["id"] = id;
  m["key"] = key;
  m["v"] = v;
  m["t"] = t;
  boost::json::array rows;
  rows.push_back(gateway_parse(document_json));
  m["rows"] = std::move(rows);
  return json::write(m);
}

std::string push_same_text(const std::string& id, const std::string& key, int64_t t) {
  boost::json::object m;
  m["ch"] = "push";
  m["id"] = id;
  m["key"] = key;
  m["same"] = true;
  m["t"] = t;
  return json::write(m);
}

std::string push_error_text(const std::string& id, const std::string& key, const std::string& error, int status) {
  boost::json::object m;
  m["ch"] = "push";
  m["error"] = error;
  m["id"] = id;
  m["key"] = key;
  m["status"] = status;
  return json::write(m);
}

std::string error_text(const std::string& id, const std::string& code) {
  boost::json::object m;
  m["ch"] = "error";
  m["code"] = code;
  m["id"] = id;
  return json::write(m);
}

std::string rows_text(const std::string& id, const std::string& ch, const std::string& rows_json,
                      std::optional<double> min_premium) {
  boost::json::object m;
  m["ch"] = ch;
  m["id"] = id;
  if (min_premium) m["min_premium"] = *min_premium;
  m["rows"] = gateway_parse(rows_json);
  return json::write(m);
}

}  // namespace kova::testing
