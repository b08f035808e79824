#include "core/vault/vault_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <openssl/crypto.h>

#include "core/tape/journal.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::vault {

namespace {

std::optional<uint32_t> segment_number_of(const std::string& name) {
  if (name.size() < 8 || name.compare(0, 4, "seg-") != 0 ||
      name.compare(name.size() - 3, 3, ".dv") != 0)
    return std::nullopt;
  std::string_view digits(name.data() + 4, name.size() - 7);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

struct ReplayOutcome {
  VaultContinuation continuation;
  uint64_t prints = 0;
  uint64_t records = 0;
  uint32_t segments = 0;
  uint32_t torn = 0;
  bool new_day = false;  // no key and no segments
};

// Steps 8-11 of the opening: checks today's folder and replays it. The error
// is the refusal text.
Result<ReplayOutcome> replay_day_folder(tape::TapeContext& ctx, int folder_fd,
                                        std::shared_ptr<UniqueFd> folder, int64_t day,
                                        const std::string& text, const VaultOptions& o) {
  ReplayOutcome out;
  if (parse_date_epoch_day(text) != day) return fail("bad day");
  auto names = list_folder(folder_fd);
  if (!names) return tl::unexpected(names.error());
  std::sort(names->begin(), names->end());
  bool has_key = false;
  std::vector<std::pair<uint32_t, std::string>> segments;
  for (const std::string& n : *names) {
    if (n == kKeyFileName) {
      has_key = true;
    } else if (auto s = segment_number_of(n)) {
      segments.emplace_back(*s, n);
    } else {
      return fail("an unknown file in the day's folder: " + n);
    }
  }
  std::sort(segments.begin(), segments.end());
  for (size_t i = 0; i < segments.size(); ++i)
    if (segments[i].first != i) return fail("a segment is missing");
  out.segments = static_cast<uint32_t>(segments.size());
  if (!has_key) {
    if (!segments.empty()) return fail("the day's key is missing");
    out.new_day = true;
    return out;
  }
  auto key_bytes = read_file_at(folder_fd, std::string(kKeyFileName));
  if (!key_bytes) return tl::unexpected(key_bytes.error());
  if (!o.protector) return fail("the key could not be unwrapped");
  auto raw = read_vault_key(*key_bytes, day, o.member_tag, *o.protector);
  if (!raw) return tl::unexpected(raw.error());
  auto key = DayKey::create(std::span<const uint8_t, 32>(raw->data(), 32));
  OPENSSL_cleanse(raw->data(), raw->size());
  if (!key) return fail("the key is unusable");
  out.continuation.key = *key;
  out.continuation.day_folder = folder;
  out.continuation.day = day;

  // Pass 1: the chain of segment links.
  std::vector<uint32_t> opened(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    const uint32_t n = segments[i].first;
    auto bytes = read_file_at(folder_fd, segments[i].second);
    if (!bytes) return tl::unexpected(bytes.error());
    auto seg = read_vault_segment_bytes(*bytes, **key, day, o.member_tag, n,
                                        KeepRecords::first_only);
    if (!seg) return tl::unexpected(seg.error());
    const std::string who = "segment " + std::to_string(n) + ": ";
    opened[i] = seg->records;
    if (seg->torn || seg->records == 0) out.torn += 1;
    if (seg->records == 0) {
      if (i + 1 != segments.size()) return fail(who + "no chain");
      continue;
    }
    auto inflated = inflate_vault_record(seg->plaintexts[0]);
    if (!inflated) return fail(who + "no chain");
    auto entries = decode_journal_block(*inflated);
    if (!entries || entries->empty() || !std::holds_alternative<SegmentLink>(entries->front()))
      return fail(who + "no chain");
    const SegmentLink link = std::get<SegmentLink>(entries->front());
    const SegmentLink expected =
        i == 0 ? SegmentLink{} : SegmentLink{true, n - 1, opened[i - 1]};
    if (!(link == expected))
      return fail(who + "the segment before it was cut short or replaced");
  }

  // Pass 2: the replay.
  for (size_t i = 0; i < segments.size(); ++i) {
    auto bytes = read_file_at(folder_fd, segments[i].second);
    if (!bytes) return tl::unexpected(bytes.error());
    auto seg = read_vault_segment_bytes(*bytes, **key, day, o.member_tag, segments[i].first,
                                        KeepRecords::all);
    if (!seg) return tl::unexpected(seg.error());
    bytes->clear();
    for (std::vector<uint8_t>& plain : seg->plaintexts) {
      auto inflated = inflate_vault_record(plain);
      if (!inflated) return fail("a record does not inflate");
      auto entries = decode_journal_block(*inflated);
      if (!entries) return fail("a record does not read: " + entries.error());
      for (JournalEntry& e : *entries) {
        if (auto* b = std::get_if<PrintBatchEntry>(&e)) out.prints += b->prints.size();
        apply_journal_entry(ctx, e);
      }
      out.records += 1;
    }
  }

  // Where the vault goes on.
  if (!segments.empty()) {
    const uint32_t last = segments.back().first;
    if (opened.back() > 0) {
      out.continuation.next_segment = last + 1;
      out.continuation.previous = SegmentLink{true, last, opened.back()};
    } else {
      ::unlinkat(folder_fd, segments.back().second.c_str(), 0);
      out.continuation.next_segment = last;
      out.continuation.previous =
          last == 0 ? SegmentLink{} : SegmentLink{true, last - 1, opened[opened.size() - 2]};
    }
  }
  return out;
}

}  // namespace

VaultOpenReport open_day_vault(tape::TapeContext& ctx, const VaultOptions& o) {
  Clock& clock = o.clock ? *o.clock : system_clock();
  // 1.
  const int64_t today =
      o.fixed_day ? *o.fixed_day : ny_day_from_ms(std::max<int64_t>(clock.wall_ms(), 0));
  VaultOpenReport report;
  report.day_text = day_text(today);
  // 2.
  if (auto attached = std::dynamic_pointer_cast<VaultWriter>(ctx.vault)) {
    if (attached->member_tag() == o.member_tag &&
        attached->root().lexically_normal() == o.root.lexically_normal()) {
      report.journal_off = attached->stored_message();
      return report;
    }
  }
  if (ctx.vault) tape::close_tape_on_sign_out(ctx);
  // 3.
  auto root = open_vault_root(o.root);
  if (!root) {
    report.journal_off = root.error().text;
    return report;
  }
  // 4.
  report.entries_purged = scan_vault_folders(root->get(), today);
  // 5.
  VaultWriterConfig config;
  config.root = o.root;
  config.protector = o.protector;
  config.member_tag = o.member_tag;
  config.segment_limit = o.segment_limit;
  config.fixed_day = o.fixed_day;
  config.clock = o.clock;
  config.interval_ms = o.writer_interval_ms;
  auto writer = std::make_shared<VaultWriter>(std::move(config));
  // 6.
  const tape::DayCarryover carry = tape::collect_day_carryover(ctx);
  // 7.
  const bool folder_exists = is_real_folder(root->get(), report.day_text);
  std::optional<ReplayOutcome> replayed;
  if (folder_exists) {
    // 8-11.
    tape::close_tape_on_sign_out(ctx);
    report.resubscribe = true;
    Result<ReplayOutcome> outcome = fail("bad day");
    if (auto folder = open_subfolder(root->get(), report.day_text)) {
      auto shared = std::make_shared<UniqueFd>(std::move(*folder));
      outcome = replay_day_folder(ctx, shared->get(), shared, today, report.day_text, o);
    } else {
      outcome = tl::unexpected(folder.error());
    }
    if (outcome) {
      report.prints_replayed = outcome->prints;
      report.records_replayed = outcome->records;
      report.segments_found = outcome->segments;
      report.torn_segments = outcome->torn;
      if (!outcome->new_day) replayed = std::move(*outcome);
    } else {
      // 12.
      report.refusal = outcome.error().text;
      tape::close_tape_on_sign_out(ctx);
      scan_vault_folders(root->get(), std::nullopt);
    }
  }
  // 13.
  if (replayed) {
    writer->continue_day(std::move(replayed->continuation));
  } else if (!o.protector) {
    report.journal_off = "the key could not be protected";
    scan_vault_folders(root->get(), std::nullopt);
    return report;
  } else if (auto r = writer->open_vault_day(today); !r) {
    scan_vault_folders(root->get(), std::nullopt);
    report.journal_off = r.error().text;
    return report;
  }
  // 14. A writer whose thread cannot start stays attached; its buffer fills
  // until it stops with "the disk did not keep up".
  if (o.start_writer) (void)writer->start_thread(writer);
  // 15.
  if (folder_exists) {
    if (auto old = std::dynamic_pointer_cast<VaultWriter>(ctx.vault)) old->request_stop();
    ctx.vault = writer;
    if (report.records_replayed > 0) {
      tape::note_connection_lost(ctx);
      tape::close_replayed_streams(ctx);
    }
    if (!carry.run_id.empty()) tape::note_server_run(ctx, carry.run_id);
    for (const tape::StreamSubscription& s : carry.streams) tape::open_tape_stream(ctx, s);
    if (!carry.watched.empty()) tape::set_watched_tickers(ctx, carry.watched, carry.focus);
  } else {
    if (!carry.run_id.empty()) writer->server_run(carry.run_id);
    for (const tape::StreamSubscription& s : carry.streams) writer->stream_opened(s);
    writer->watched_lists(carry.watched, carry.focus);
    if (auto old = std::dynamic_pointer_cast<VaultWriter>(ctx.vault)) old->request_stop();
    ctx.vault = writer;
  }
  // 16.
  if (report.prints_replayed > 0 || report.refusal) {
    tape::log_tape_event(*ctx.store,
                         tape::VaultReopenedEvent{report.refusal.has_value(), report.prints_replayed});
    ctx.store->revision.fetch_add(1);
  }
  return report;
}

// ---- the status slot ----

void with_day_vault_state(DayVaultSlot& slot, const std::function<void(DayVaultState&)>& fn) {
  std::lock_guard g(slot.mu);
  fn(slot.state);
}

bool open_vault_task(tape::TapeContext& ctx, DayVaultSlot& slot, const std::filesystem::path& root,
                     uint64_t member_tag, std::shared_ptr<KeyProtector> protector, Clock* clock,
                     const std::function<void()>& posted) {
  VaultOptions o;
  o.root = root;
  o.protector = std::move(protector);
  o.member_tag = member_tag;
  o.clock = clock;
  VaultOpenReport report = open_day_vault(ctx, o);
  bool stored = false;
  with_day_vault_state(slot, [&](DayVaultState& s) {
    if (s.member_tag != member_tag) return;
    s.loaded = std::move(report);
    s.tape_feed_ready = true;
    stored = true;
  });
  if (posted) posted();
  return stored;
}

}  // namespace kova::vault
