#!/usr/bin/env bash
# Installs the pinned DuckDB client for the SQL comparison into bench/duckdb/
# (node_modules, not committed). Its native library ships inside the registry
# package; no install script runs.
set -euo pipefail
cd "$(dirname "$0")"
npm install --no-save --ignore-scripts --no-audit --no-fund @duckdb/node-api@1.5.6-r.1
