#!/usr/bin/env bash
# Installs the npm packages the web checks of the tests use (html-validate for
# pagewright's pages) from their lock file, unless they are there already.
set -euo pipefail
cd "$(dirname "$0")/../tests/generator/web"
if [ -d node_modules/html-validate ]; then
  echo "install-web-tools: html-validate present"
  exit 0
fi
npm ci --no-audit --no-fund
