// The SQL side of the tape comparison: loads the synthetic day's CSV into a
// native table (not timed), runs the queries with the default thread count
// and with one thread, and prints times and answers as JSON. The answers are
// also written, one canonical line per query, to <csv>.answers.txt for the
// C++ side to check against.
//
//   node queries.mjs <day.csv>

import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync, writeFileSync } from 'node:fs';

const csv = process.argv[2];
if (!csv) {
  console.error('usage: node queries.mjs <day.csv>');
  process.exit(2);
}
const meta = JSON.parse(readFileSync(`${csv}.meta.json`, 'utf8'));
const ticker = meta.ticker.replaceAll("'", "''");
const expiry = Number(meta.expiry_day);

const queries = {
  minute_bars: `SELECT t_us // 60000000 AS m, count(*), sum(size), sum(premium)
                FROM p WHERE ticker = '${ticker}' GROUP BY m ORDER BY m`,
  strike_premium: `SELECT strike_milli, coalesce(sum(premium) FILTER (WHERE put = 0), 0),
                          coalesce(sum(premium) FILTER (WHERE put = 1), 0)
                   FROM p WHERE ticker = '${ticker}' AND expiry_day = ${expiry}
                   GROUP BY strike_milli ORDER BY strike_milli`,
  top_contracts: `SELECT ticker, expiry_day, put, strike_milli, sum(size) AS v FROM p
                  GROUP BY ticker, expiry_day, put, strike_milli
                  ORDER BY v DESC, ticker, expiry_day, put, strike_milli LIMIT 50`,
  scan: `SELECT count(*) FROM p WHERE ticker = '${ticker}' AND premium >= 100000 AND side = 0`,
};

function canonical(rows) {
  return rows.map((r) => r.map((v) => String(v)).join(':')).join(';');
}

async function run(threads) {
  const options = threads ? { threads: String(threads) } : {};
  const instance = await DuckDBInstance.create(':memory:', options);
  const c = await instance.connect();
  await c.run(`CREATE TABLE p AS SELECT * FROM read_csv('${csv.replaceAll("'", "''")}', header = true,
     columns = {'ticker': 'VARCHAR', 't_us': 'BIGINT', 'expiry_day': 'INTEGER', 'strike_milli': 'BIGINT',
                'put': 'TINYINT', 'side': 'TINYINT', 'size': 'BIGINT', 'price': 'BIGINT', 'premium': 'BIGINT',
                'bid': 'BIGINT', 'ask': 'BIGINT', 'code8': 'INTEGER', 'seq': 'BIGINT'})`);
  const version = (await c.runAndReadAll('SELECT version()')).getRows()[0][0];
  const threadsUsed = (await c.runAndReadAll("SELECT current_setting('threads')")).getRows()[0][0];
  const out = { version, threads: Number(threadsUsed), queries: {} };
  for (const [name, sql] of Object.entries(queries)) {
    const times = [];
    let answer = '';
    for (let i = 0; i < 7; i++) {
      const t0 = process.hrtime.bigint();
      const rows = (await c.runAndReadAll(sql)).getRows();
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
      answer = canonical(rows);
    }
    times.sort((a, b) => a - b);
    out.queries[name] = { best_ms: times[0], median_ms: times[3], answer_length: answer.length, answer };
  }
  return out;
}

const parallel = await run(0);
const single = await run(1);
const lines = Object.entries(parallel.queries).map(([name, q]) => `${name}\t${q.answer}`);
writeFileSync(`${csv}.answers.txt`, lines.join('\n') + '\n');
for (const r of [parallel, single]) for (const q of Object.values(r.queries)) delete q.answer;
console.log(JSON.stringify({ csv, ticker: meta.ticker, expiry_day: expiry, default: parallel, one_thread: single }, null, 2));
