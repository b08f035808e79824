#include "core/tapeq/print_record.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/tape/tape_coverage.h"
#include "core/tape/tape_scan.h"
#include "core/time/market_calendar.h"

namespace kova::tapeq {

std::string expiry_text(int64_t day) {
  const CivilDate d = civil_from_days(day);
  return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

std::optional<int64_t> tape_as_of(const tape::TapeStore& store) {
  if (store.day.load() == tape::kNoDay) return std::nullopt;
  const int64_t us = store.newest_us.load();
  return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

uint64_t tape_now_offset(const tape::TapeStore& store) {
  const int64_t d = store.newest_us.load() - store.epoch_us.load();
  return d > 0 ? static_cast<uint64_t>(d) : 0;
}

int64_t cents_from_dollars(double dollars) {
  if (std::isnan(dollars)) return 0;
  const double c = std::round(dollars * 100.0);
  if (c >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (c <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(c);
}

namespace {

// Every field but the contract texts and the ticker.
void fill_print_fields(TapePrintRecord& r, int64_t epoch, uint64_t contract_key,
                       const tape::OptionPrint& row) {
  const uint64_t offset = std::min<uint64_t>(row.time_us, tape::kOffsetCap);
  r.time_ms = tape::tape_ms_from_offset(epoch, offset);
  r.time_micros = static_cast<uint16_t>(epoch + static_cast<int64_t>(offset) - r.time_ms * 1000);
  if (row.bid != 0) r.bid = row.bid / 10'000.0;
  if (row.ask != 0) r.ask = row.ask / 10'000.0;
  r.strike = tape::contract_strike(contract_key) / 1'000.0;
  r.price = row.price / 10'000.0;
  r.premium = static_cast<double>(row.premium) / 100.0;
  if (row.trade_condition != 511) r.code9 = row.trade_condition;
  r.size = row.size;
  r.sequence = row.trade_sequence;
  if (row.trade_exchange != 255) r.code8 = row.trade_exchange;
  r.is_put = tape::contract_is_put(contract_key);
  r.side = row.side > 2 ? 2 : row.side;
}

}  // namespace

TapePrintRecord print_record_from_row(const tape::TapeStore& store,
                                      std::shared_ptr<const std::string> ticker,
                                      uint64_t contract_key, const tape::OptionPrint& row) {
  TapePrintRecord r;
  fill_print_fields(r, store.epoch_us.load(), contract_key, row);
  const std::string_view name = ticker ? std::string_view(*ticker) : std::string_view{};
  r.contract = tape::scan_contract_symbol(name, contract_key, true);
  r.expiry = expiry_text(tape::contract_expiry(contract_key));
  r.ticker = std::move(ticker);
  return r;
}

TapePrintRecord PrintRecordBuilder::operator()(uint64_t contract_key,
                                               const tape::OptionPrint& row) {
  auto [it, fresh] = texts_.try_emplace(contract_key);
  if (fresh) {
    const std::string_view name = ticker_ ? std::string_view(*ticker_) : std::string_view{};
    it->second = {tape::scan_contract_symbol(name, contract_key, true),
                  expiry_text(tape::contract_expiry(contract_key))};
  }
  TapePrintRecord r;
  fill_print_fields(r, store_.epoch_us.load(), contract_key, row);
  r.contract = it->second.first;
  r.expiry = it->second.second;
  r.ticker = ticker_;
  return r;
}

}  // namespace kova::tapeq
