// A child process for the crash test: opens a day vault in the folder given
// as its first argument, writing every `interval` ms (second argument), and
// journals the synthetic stream batch after batch, printing "ack N" once
// batch N is queued. The test kills it at a random moment and reopens.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/tape/journal.h"
#include "core/vault/crash_child/synthetic_stream.h"
#include "core/vault/test_protector.h"
#include "core/vault/vault_open.h"

int main(int argc, char** argv) {
  using namespace kova;
  if (argc < 3) return 2;
  tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
  vault::VaultOptions o;
  o.fixed_day = vault::crash::kDay;
  o.root = argv[1];
  o.protector = std::make_shared<vault::testing::TestProtector>();
  o.member_tag = vault::crash::kMemberTag;
  o.writer_interval_ms = std::atoi(argv[2]);
  const vault::VaultOpenReport report = vault::open_day_vault(ctx, o);
  if (report.journal_off || report.refusal) return 3;
  tape::note_server_run(ctx, "run-1");
  tape::open_tape_stream(ctx, vault::crash::synthetic_subscription());
  for (int i = 0;; ++i) {
    const auto batch = vault::crash::synthetic_batch(i);
    tape::start_tape_day(ctx, "tape:all", batch, {}, 0);
    std::printf("ack %d\n", i);
    std::fflush(stdout);
    ::usleep(2'000);
  }
}
